/*
 * Moves the rows of one conversion item from a reader to a writer, counting, logging and setting
 * aside the rows that fail. Init picks the reader, writer and bad file from the convert item (or
 * from FParts when there is none), opens the reader and starts the bad file; StartConvert and the
 * other methods then use those objects. StartConvert begins the writer's work, Next and
 * ConvertOneRecord share FRowMissing so a row that failed to read is not written, and EndConvert
 * or DropBegunWork ends it. A writer shared by several items (an N-to-1 target) is begun by the
 * first item that finds it idle and finished only by the last item or FinishSharedTarget. All
 * counts and messages go to FStatus, which Init resets.
 */
#include "engine/GridDataConverter.h"

#include "base/Exception.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "db/DBErrors.h"
#include "engine/BadFileCreator.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "session/ConvertItem.h"
#include "session/DestOptions.h"
#include "base/StrUtil.h"

namespace {
void Debug(const std::string& text) { GlobalLog().Debug(text); }

}  // namespace

void TGridDataConverter::Init() {
    // Counts of an earlier item must not pass for this one's, even when it is skipped.
    FStatus->Reset();
    // Cleared first so that, when Init throws part way, Cleanup and DropBegunWork see no reader,
    // writer or bad file of an earlier item.
    FReader = nullptr;
    FWriter = nullptr;
    FBadFile = nullptr;
    Debug("TGridDataConverter.Init ConvertItem.Prepare");
    if (FConvertItem) FConvertItem->Prepare();
    Debug("TGridDataConverter.Init DataReader");
    FReader = FConvertItem ? FConvertItem->DataReader() : FParts.Reader;
    Debug("TGridDataConverter.Init DataWriter");
    FWriter = FConvertItem ? FConvertItem->DataWriter() : FParts.Writer;
    if (!FReader || !FWriter) throw Exception("TGridDataConverter.Init: the item has no reader or writer");
    Debug("TGridDataConverter.Init BadFileCreator");
    // Without destination options the item counts as both first and last, so EndConvert saves its
    // target.
    if (FConvertItem) {
        FParts.BadFile = FConvertItem->BadFileCreator();
        FParts.ErrorsToAllow = FConvertItem->MaxErrors();
        TDestOptions* dest = FConvertItem->DestOptions;
        FParts.IsNTo1Target = dest && dest->IsNTo1Target;
        FParts.IsFirstItem = dest ? dest->IsFirstItem : true;
        FParts.IsLastItem = dest ? dest->IsLastItem : true;
    }
    FBadFile = FParts.BadFile;
    FErrorLimit = FParts.ErrorsToAllow;
    FStatus->SourceDescription = FReader->Description();
    FStatus->TargetDescription = FWriter->Description();
    Debug("TGridDataConverter.SetupNeedDebugOnRecordLevel: -1");
    Debug("TGridDataConverter.Init DataReader.Open");
    FReader->Open();
    Debug("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen");
    // Without a convert item the bad file is attached to the reader here, since there is no item
    // to do it.
    if (FConvertItem)
        FConvertItem->DoAfterDataReaderOpen();
    else if (FBadFile)
        FBadFile->AttachReader(FReader);
    Debug("TGridDataConverter.Init BadFileCreator.StartCreate");
    if (FBadFile) FBadFile->StartCreate();
    // Read once the reader is open; ConvertOneRecord uses it to size FRowValues and to bound every
    // column loop.
    FColumnCount = FReader->FieldCount();
}

bool TGridDataConverter::SkipConvert() { return FReader->RecordCount() == 0 && NotCreateEmptyExportFile; }

void TGridDataConverter::CalcTotalRows() {
    FStatus->Total = FReader->RecordCount();
    Debug("CalcTotalRows: " + std::to_string(FStatus->Total));
}

// Unknown when the total is negative or the reader says its count cannot be trusted.
bool TGridDataConverter::IsTotalUnknown() { return FStatus->Total < 0 || FReader->IsRecordCountUnknown(); }

void TGridDataConverter::StartConvert() {
    FRowMissing = false;
    FLoggedErrors = 0;
    CalcTotalRows();
    FStatus->Start();
    try {
        // An unshared target is begun for every item; a shared one only by the first item that
        // finds it not begun, and SetWorkBegun(true) makes later items skip BeforeWork.
        if (TargetNotShared() || !FWriter->WorkBegun()) {
            Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
            FWriter->BeforeWork();
            FWriter->SetWorkBegun(true);
        }
        Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
        // Positioning happens only with a known, positive count; with an unknown count the reader
        // is left where Open put it.
        if (!FReader->IsRecordCountUnknown() && FReader->RecordCount() > 0) FReader->GotoIndex(1);
        Debug("TGridDataConverter.StartConvert Done");
    } catch (const EConvertStopped&) {
        throw;
    } catch (const std::exception& e) {
        RecordItemError(e.what());
        throw;
    }
}

bool TGridDataConverter::HasNext() { return FReader->HasNext(); }

void TGridDataConverter::Next() {
    FRowMissing = false;
    try {
        FReader->Next();
    } catch (const EDBFatalReadError& e) {
        // A fatal read error is counted and rethrown, ending the item; any other read error is
        // counted and the loop goes on with the next row.
        FatalReadError(e);
    } catch (const std::exception& e) {
        HandleReadError(e);
        // The reader is past that row; what it still holds is the row before, which
        // must not be written a second time.
        FRowMissing = true;
    }
}

void TGridDataConverter::FatalReadError(const std::exception& e) {
    FStatus->Errors += 1;
    RecordItemError(std::string("Read Data Error, at: ") + FReader->PositionText() + ": " + e.what());
    throw EDBFatalReadError(e.what());
}

int TGridDataConverter::CurrentIndex() { return FReader->CurrentIndex(); }

void TGridDataConverter::ConvertOneRecord() {
    if (FRowMissing) return;  // counted as a read error when Next failed
    FWriter->BeginRecord();
    // Values pass in the source's own kind: numbers are not rendered as text only to be
    // parsed back by the writer. A reader that can hands the whole row at once; when that
    // fails, the values are read again one by one below, each with its own error.
    if (FColumnCount > 0) {
        // The buffer is kept between rows and resized only when the column count differs, e.g. on
        // the first row.
        if (FRowValues.size() != static_cast<std::size_t>(FColumnCount)) FRowValues.resize(static_cast<std::size_t>(FColumnCount));
        bool whole = false;
        try {
            // Any exception from the whole-row read is swallowed and the per-column path below
            // reads the row again.
            whole = FReader->FilteredNativeRow(FRowValues.data(), FColumnCount);
        } catch (...) {
            whole = false;
        }
        if (whole) {
            for (int i = 0; i < FColumnCount; ++i) {
                try {
                    FWriter->SetNative(i, FRowValues[static_cast<std::size_t>(i)]);
                } catch (const std::exception& e) {
                    Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
                    HandleSetValueError(e, i, NativeValueText(FRowValues[static_cast<std::size_t>(i)]));
                    // The rest of the row is skipped and Write is not called for it; the bad file
                    // already has the row.
                    return;
                }
            }
            WriteRecord();
            return;
        }
    }
    for (int i = 0; i < FColumnCount; ++i) {
        try {
            FReader->FilteredNative(i, FValue, FValueBuffer);
        } catch (const EDBFatalReadError& e) {
            Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            FatalReadError(e);
        } catch (const std::exception& e) {
            Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
            HandleReadError(e);
            return;
        }
        try {
            FWriter->SetNative(i, FValue);
        } catch (const std::exception& e) {
            Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
            HandleSetValueError(e, i, NativeValueText(FValue));
            return;
        }
    }
    WriteRecord();
}

void TGridDataConverter::WriteRecord() {
    try {
        FWriter->Write();
    } catch (const std::exception& e) {
        // Debug lines are written for the first 20 errors, a single note at exactly 20, and
        // nothing beyond.
        if (FStatus->Errors < 20)
            Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + FReader->PositionText() + ": " + e.what());
        else if (FStatus->Errors == 20)
            Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
        HandleWriteError(e);
    }
}

void TGridDataConverter::HandleReadError(const std::exception& e) {
    FStatus->Errors += 1;
    RecordRowError("Read Data Error, at: " + FReader->PositionText(), e.what());
}

void TGridDataConverter::HandleSetValueError(const std::exception& e, int column, const std::string& value) {
    FStatus->Errors += 1;
    std::string name;
    try {
        name = FReader->FieldName(column);
    } catch (...) {
    }
    RecordRowError("Set Value Error, at " + FReader->PositionText() + ", Col: " + std::to_string(column) + " [" +
                       name + "]" + ", Value: " + value,
                   e.what());
    if (FBadFile) FBadFile->WriteRow();
}

void TGridDataConverter::HandleWriteError(const std::exception& e) {
    // In batch mode the writer reports how many rows the batch lost, and its data replaces the bad
    // file's row text.
    if (FWriter->IsBatchMode()) {
        FStatus->Errors += FWriter->GetBatchErrorCount();
        RecordRowError(FWriter->GetBatchErrorMessage(), e.what());
        if (FBadFile) FBadFile->ReplaceWithText(FWriter->GetBatchErrorData());
        return;
    }
    FStatus->Errors += 1;
    std::string text = "Write Data Error, at: " + FReader->PositionText() + "\r\n";
    for (int i = 0; i < FColumnCount; ++i) {
        std::string v;
        try {
            // Each value is read again for the message; a column whose read throws is shown empty,
            // e.g. "Col: 3  Value:   Length: 0".
            v = Trim(FReader->Value(i));
        } catch (...) {
        }
        text += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(v.size()) + "\r\n";
    }
    RecordRowError(text, e.what());
    if (FBadFile) FBadFile->WriteRow();
}

void TGridDataConverter::RecordRowError(const std::string& text, const std::string& message) {
    FStatus->Error(text + "\r\n" + message);
    // Every error reaches FStatus, but only the first five per item go to the global log;
    // StartConvert resets the count.
    if (FLoggedErrors < 5) {
        ++FLoggedErrors;
        GlobalLog().Error(message);
    }
}

void TGridDataConverter::RecordItemError(const std::string& message) {
    int index = 0;
    try {
        // Index 0 when there is no reader or asking it throws, so recording an error never raises
        // another.
        index = FReader ? FReader->CurrentIndex() : 0;
    } catch (...) {
    }
    FStatus->Error("On record index " + std::to_string(index) + ", " + message);
    GlobalLog().Error(message);
}

void TGridDataConverter::AfterLastRecord() {
    // Only batch writers hold rows back; a flush failure is counted like a failed write, not
    // raised.
    if (!FWriter->IsBatchMode()) return;
    try {
        FWriter->FlushBatch();
        ReportProgress(1);
    } catch (const std::exception& e) {
        HandleWriteError(e);
    }
}

void TGridDataConverter::EndConvert() {
    try {
        // A shared target is saved only by the last item. Work is marked not begun before
        // AfterWork, so a failed save is not retried by FinishSharedTarget.
        if (TargetNotShared() || FParts.IsLastItem) {
            Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
            FWriter->SetWorkBegun(false);
            FWriter->AfterWork();
        }
        Debug("TGridDataConverter.EndConvert Done");
    } catch (const std::exception& e) {
        RecordItemError(e.what());
        // The rows did not reach the file: the executor reports the item as failed.
        throw;
    }
    if (FBadFile && FBadFile->HasBadRows()) RecordItemError("Please see the Bad File: " + FBadFile->FileName() + ".");
    // With no stop and no errors the processed count becomes the total, e.g. an estimate of 100
    // with 97 rows read ends as 97 of 97.
    if (!FStopRequested && FStatus->Processed != FStatus->Total && FStatus->Errors == 0)
        FStatus->Total = FStatus->Processed;
    FStatus->End();
}

TDataWriter* TGridDataConverter::SharedWriter() const {
    // Without a convert item the shared writer is FParts.Writer, and only when FParts marks the
    // target N-to-1.
    if (!FConvertItem) return FParts.IsNTo1Target ? FParts.Writer : nullptr;
    TDestOptions* dest = FConvertItem->DestOptions;
    return dest && dest->IsNTo1Target ? dest->DataWriter() : nullptr;
}

bool TGridDataConverter::FinishSharedTarget() {
    TDataWriter* writer = SharedWriter();
    // True only when it ran AfterWork; false for no shared writer or one whose work is not begun
    // or already finished.
    if (!writer || !writer->WorkBegun()) return false;
    Debug("TGridDataConverter.FinishSharedTarget DataWriter.AfterWork");
    writer->SetWorkBegun(false);
    writer->AfterWork();
    return true;
}

void TGridDataConverter::DropBegunWork() {
    // A target shared with earlier items keeps their rows: it is saved at the end of the run.
    if (!FWriter || (!TargetNotShared() && FWriter->WorkBegun())) return;
    FWriter->SetWorkBegun(false);
    FWriter->DropWork();
}

void TGridDataConverter::Cleanup() {
    // Both are null-checked because Init may have failed before setting them.
    if (FBadFile) FBadFile->Finish();
    if (FReader) FReader->Close();
}

