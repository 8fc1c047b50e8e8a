/*
 * Runs a convert session. Execute prepares the outputers and wraps Convert, which configures each
 * item through the session, runs the converter on it, and reports the item's result, the writer's
 * notes and finally a summary. A failure of one item is reported and added to the failed list, and
 * the loop goes on to the next item. Execute returns false when an exception leaves the setup or
 * Convert, such as a session without items. A convert outputer follows the converter's status
 * through its callbacks, and the batch outputer receives one entry per item.
 */
#include "engine/ConvertSessionExecutor.h"
#include "engine/ExcelWriter.h"

#include <cerrno>

#include "app/App.h"
#include "base/Exception.h"
#include "app/Logger.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertOutputer.h"
#include "engine/DataWriter.h"
#include "engine/DirectExcelWriter.h"
#include "engine/GridDataConverter.h"
#include "platform/Folders.h"
#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "base/StrUtil.h"

namespace {
// Gives the word used in messages for the session's units; any source type other than the two
// named sets is counted in files.
std::string UnitWord(const std::string& sourceType) {
    if (sourceType == "TableSet") return "tables";
    if (sourceType == "MongoCollectionSet") return "collections";
    return "files";
}

// Window mode needs an application instance; without one, the run counts as not in window mode.
bool InWindowMode() { return TApp::HasInstance() && TApp::Instance().IsWindowMode; }
}  // namespace

// There are two tests: a message whose trimmed text is exactly "I/O error 32", or an I/O error
// whose code is EBUSY or ETXTBSY. Any other failure gives false.
bool IsFileHeldByOtherProgram(const std::exception& e) {
    if (Trim(e.what()) == "I/O error 32") return true;
    if (auto* io = dynamic_cast<const EInOutError*>(&e)) return io->ErrorCode == EBUSY || io->ErrorCode == ETXTBSY;
    return false;
}

// The executor owns one converter for all items, and SetSession hands it each session's convert
// item.
TConvertSessionExecutor::TConvertSessionExecutor() : FConverter(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

// A null session clears the converter's item as well.
void TConvertSessionExecutor::SetSession(TConvertSession* session) {
    TSessionExecutor::SetSession(session);
    FConverter->SetConvertItem(session ? session->ConvertItem() : nullptr);
}

// Returns null when there is no outputer or it is not a convert outputer, and the status wiring is
// then skipped.
TConvertOutputer* TConvertSessionExecutor::ConvertOutputer() const { return dynamic_cast<TConvertOutputer*>(FOutputer); }

void TConvertSessionExecutor::Output(const std::string& text) {
    if (FOutputer) FOutputer->Output(text);
}

// Report both shows the text and logs it at debug level, while Output only shows it.
void TConvertSessionExecutor::Report(const std::string& text) {
    Output(text);
    GlobalLog().Debug(text);
}

// Failed items inside Convert are counted there and still give true; only an exception that
// reaches this level gives false.
bool TConvertSessionExecutor::Execute() {
    if (InWindowMode()) DumpRecentSession(FSession);
    // A run reports only its own errors: what an earlier logon or command left is not its.
    ClearCapturedErrors();
    bool result = true;
    try {
        FItemCount = FSession->ItemCount();
        // Nothing to export is no success: a set without tables names what is missing.
        if (FItemCount <= 0)
            throw Exception("The session names no " + UnitWord(FSession->ConvertTypeOptions()->SourceType) +
                            " to export.");
        // The batch outputer is cleared and told the item count before any item starts.
        if (FBatchOutputer) {
            FBatchOutputer->Reset();
            FBatchOutputer->SetItemCount(FItemCount);
        }
        // The outputer follows the converter's own status, so Attach must come after Status is
        // set.
        if (auto* co = ConvertOutputer()) {
            co->Status = &FConverter->Status();
            co->Attach();
        }
        Convert();
    } catch (const std::exception& e) {
        Output(e.what());
        if (FBatchOutputer) FBatchOutputer->ItemFailed(e.what());
        GlobalLog().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
        result = false;
    }
    // The run's target files are free for other runs again.
    TExcelWriter::EndRun();
    // In window mode, the errors captured during the run are shown under this title.
    if (InWindowMode()) ReportCapturedErrors("Convert Has Exception.");
    return result;
}

// The flag ends Convert's item loop before the next item starts. The converter is stopped too, so
// the current item ends early.
void TConvertSessionExecutor::Stop() {
    FStopRequested = true;
    FConverter->Stop();
    Output("Stopped");
}

// Fills one batch entry. A failed item gets no row count and no written file, and an item the
// converter skipped gets a notice instead of the written file.
void TConvertSessionExecutor::ReportItemResult(const std::string& word) {
    if (!FBatchOutputer) return;
    FBatchOutputer->StartItem(FSession->CurrentSourceName());
    FBatchOutputer->SetItemResult(word);
    if (word != "Failed") FBatchOutputer->SetItemRows(FConverter->Status().Processed);
    FBatchOutputer->SetItemTarget(FSession->CurrentDestName());
    TDataWriter* writer = FConverter->Writer();
    if (word != "Failed" && FConverter->Skipped()) {
        FBatchOutputer->Notice(FSession->CurrentSourceName() +
                               ": the source has no rows and NotCreateEmptyExportFile=1: nothing was written for it");
        return;
    }
    if (word != "Failed" && writer && !writer->WrittenFile().empty())
        FBatchOutputer->SetItemWritten(writer->WrittenFile(), writer->WrittenSheets());
}

// Called after each executed item, with false when it failed. Warnings and cut texts are reported
// either way, but continued sheets only after a success.
void TConvertSessionExecutor::ReportWriterNotes(bool succeeded) {
    TDataWriter* writer = FConverter->Writer();
    if (!writer) return;
    for (const auto& warning : writer->TakeWarnings()) {
        Report("Warning: " + warning);
        if (FBatchOutputer) FBatchOutputer->Notice(warning);
    }
    // Texts longer than a cell holds were cut: say which columns lost text, and how often.
    auto* sheetWriter = dynamic_cast<TDirectExcelWriter*>(writer);
    auto cut = sheetWriter ? sheetWriter->TakeCutTexts() : std::vector<std::pair<std::string, long long>>{};
    if (!cut.empty()) {
        std::string list;
        // With cut {("Name", 1), ("Note", 3)}, the list reads "Name 1 cell, Note 3 cells".
        for (const auto& [column, cells] : cut)
            list += (list.empty() ? "" : ", ") + column + " " + std::to_string(cells) + (cells == 1 ? " cell" : " cells");
        Report("Texts cut to 32767 characters (UTF-16 units): " + list);
        if (FBatchOutputer) FBatchOutputer->SetItemCutTexts(cut);
    }
    // Rows past the rows-per-sheet limit went on to further sheets: say where.
    std::vector<std::string> sheets = writer->WrittenSheets();
    // Only the sheets after the first are listed: with sheets S1, S2 and S3 the text is "Rows
    // continued on sheets: S2, S3".
    if (succeeded && sheets.size() > 1) {
        std::string more;
        for (size_t i = 1; i < sheets.size(); ++i) more += (i > 1 ? ", " : "") + sheets[i];
        Report("Rows continued on sheets: " + more);
    }
}

// The item's batch entry is written with the word "Failed", and place names the failing step in
// both the output and the log.
void TConvertSessionExecutor::ReportFailure(const std::exception& e, const std::string& place) {
    Output("Convert Failed");
    Output("ConvertSessionExecutor.Convert " + place + " Exception");
    Output(e.what());
    if (IsFileHeldByOtherProgram(e)) Output("Please close data file if it is opened in other application.");
    ReportItemResult("Failed");
    if (FBatchOutputer) FBatchOutputer->ItemFailed(e.what());
    GlobalLog().Error("In " + place + ", " + e.what());
}

// Resets the run's counters and walks the items in order until the count is reached or a stop is
// requested. It then saves a shared target and prints the totals.
void TConvertSessionExecutor::Convert() {
    std::string unit = UnitWord(FSession->ConvertTypeOptions()->SourceType);
    FTotal = 0;
    FItemsStarted = 0;
    FFailed.clear();
    Report("Start Convert");
    for (int i = 0; i < FItemCount && !FStopRequested; ++i) {
        // An item counts as started before its configuration, so an item whose ConfigOne fails
        // appears in both Converted and Failed.
        ++FItemsStarted;
        std::string itemName;
        try {
            FSession->ConfigOne(i);
            itemName = FSession->CurrentSourceName();
        } catch (const std::exception& e) {
            ReportFailure(e, "ConvertSession.ConfigOne(" + std::to_string(i) + ")");
            // itemName is still empty when ConfigOne itself raised, so the failed list names the
            // item by its index.
            if (itemName.empty()) itemName = "Item on index: " + std::to_string(i);
            FFailed.push_back(itemName);
            continue;
        }
        // An item the session does not accept skips the converter, but it still gets
        // AfterConvertOne and a result entry.
        if (FSession->ItemAccepted()) {
            try {
                FConverter->Execute();
            } catch (const std::exception& e) {
                // When the converter has a step name set, that is logged in place of the exception
                // text, together with the count of rows passed.
                std::string reason = FConverter->StepName().empty() ? e.what() : FConverter->StepName();
                GlobalLog().Debug("MaybeExceptReason: " + reason + " , DataIndex: " +
                                  std::to_string(FConverter->RowsPassed()) + ". ");
                ReportWriterNotes(false);
                ReportFailure(e, "GridDataConverter.Execute");
                FFailed.push_back(itemName);
                continue;
            }
            ReportWriterNotes(true);
        }
        // A failure here is only logged and does not change the item's result.
        try {
            FSession->AfterConvertOne(i);
        } catch (const std::exception& e) {
            GlobalLog().Debug("ConvertSession.AfterConvertOne(" + std::to_string(i) + "): " + e.what());
        }
        FTotal += FConverter->Status().Processed;
        std::string word = "Success";
        // An item that was stopped or had row errors is "Partly" and joins the failed list;
        // "Success" needs neither.
        if (FConverter->IsStopped() || FConverter->Status().HasErrors()) {
            word = "Partly";
            FFailed.push_back(itemName);
        }
        ReportItemResult(word);
    }
    // Tables into one file: the file is saved once, whatever became of the last table.
    try {
        FConverter->FinishSharedTarget();
    } catch (const std::exception& e) {
        // A save failure is recorded under the current target name, which is the last configured
        // item's.
        ReportFailure(e, "DataWriter.AfterWork");
        FFailed.push_back(FSession->CurrentDestName());
    }
    // Cleared so that the next Execute is not stopped by this run's request.
    FStopRequested = false;
    Report("Total Convert Records: " + std::to_string(FTotal));
    Report("End Convert");
    // The summary appears only for sessions of more than one item. For example, 5 items, stopped
    // after 3 started, with 1 failed, give Converted 3, Succeeded 2 and Failed (partly) 1.
    if (FItemCount > 1) {
        Report("Total " + std::to_string(FItemCount) + " " + unit);
        Report("Converted " + std::to_string(FItemsStarted) + " " + unit);
        Report("Succeeded " + std::to_string(FItemsStarted - static_cast<int>(FFailed.size())) + " " + unit);
        Report("Failed (partly) " + std::to_string(FFailed.size()) + " " + unit);
        if (!FFailed.empty()) {
            Report("Failed (partly) " + unit + ":");
            for (const auto& name : FFailed) Report(name);
        }
    }
    // Finish receives the row total summed over all items.
    if (FBatchOutputer) FBatchOutputer->Finish(FTotal);
}

REGISTER_CLASS(TConvertSessionExecutor);
