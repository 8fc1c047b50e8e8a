#include "workbook/XLSXStreamWriter.h"

#include <chrono>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSXNames.h"

namespace {
// Pieces waiting for the thread: enough to keep it busy, few enough to bound memory.
constexpr std::size_t kMaxJobs = 4;

// Waits for the thread; meanwhile the filling thread's pulse hook (a window's) gets its turn.
template <class TPred>
void WaitPulsing(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, TPred ready) {
    while (!cond.wait_for(lock, std::chrono::milliseconds(20), ready)) {
        lock.unlock();
        WorkPulse();
        lock.lock();
    }
}
}  // namespace

TXLSXStreamWriter::TXLSXStreamWriter(const std::string& path)
    : FOut(path, 0666), FFile(FOut.Fd(), path), FZip(FFile), FThread([this] { Run(); }) {}

TXLSXStreamWriter::~TXLSXStreamWriter() { Stop(); }

void TXLSXStreamWriter::Stop() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FQuit = true;
    }
    FCond.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TXLSXStreamWriter::Run() {
    for (;;) {
        std::unique_ptr<TXLSCellMMU> job;
        bool failed;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FCond.wait(lock, [this] { return FQuit || !FJobs.empty(); });
            if (FJobs.empty()) return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            FBusy = true;
            failed = FError != nullptr;
        }
        FCond.notify_all();
        try {
            if (!failed) TXLSWriteXLSX::WriteSheetRows(*FXml, *job);
        } catch (...) {
            std::lock_guard<std::mutex> lock(FMutex);
            if (!FError) FError = std::current_exception();
        }
        // Emptied here, off the filling thread, and handed back: the sheet fills memory
        // that is touched already instead of fresh pages.
        job->Recycle();
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FBusy = false;
            if (FSpare.size() < kMaxJobs) FSpare.push_back(std::move(job));
        }
        FCond.notify_all();
    }
}

void TXLSXStreamWriter::Drain() {
    std::unique_lock<std::mutex> lock(FMutex);
    WaitPulsing(FCond, lock, [this] { return FJobs.empty() && !FBusy; });
    if (FError) std::rethrow_exception(FError);
}

void TXLSXStreamWriter::Fail() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FError) FError = std::current_exception();
}

bool TXLSXStreamWriter::Failed() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FError != nullptr;
}

void TXLSXStreamWriter::Stream(TXc12DataWorksheet& sheet, std::size_t columns) {
    // After a failure the rows stay in the model and the error comes out of Finish, as a
    // failed write of the workbook does; the rows being read are not to blame.
    if (Failed()) return;
    try {
        if (FSheet != &sheet) {
            EndSheet();
            if (Failed()) return;
            std::string part = TXLSWriteXLSX::SheetPartName(FStreamed++);
            while (FZip.HasEntry(part)) part = TXLSWriteXLSX::SheetPartName(FStreamed++);
            // Room for the declaration, the worksheet tag, dimension, views and one col
            // element per column, and the deflate blocks' own bytes.
            FRoom = 1024 + 96 * (columns + 1);
            FZip.BeginEntry(part, FRoom);
            FXml = std::make_unique<TXmlWriter>(FZip);
            FSheet = &sheet;
            sheet.StreamedPart = part;
        }
    } catch (...) {
        Fail();
        return;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    WaitPulsing(FCond, lock, [this] { return FJobs.size() < kMaxJobs || FError; });
    if (FError) return;
    std::unique_ptr<TXLSCellMMU> rows;
    if (!FSpare.empty()) {
        rows = std::move(FSpare.back());
        FSpare.pop_back();
    } else {
        rows = std::make_unique<TXLSCellMMU>();
        rows->Recycle();
    }
    rows->Swap(sheet.Cells);
    FJobs.push_back(std::move(rows));
    lock.unlock();
    FCond.notify_all();
}

void TXLSXStreamWriter::EndSheet() {
    if (!FSheet) return;
    TXc12DataWorksheet& sheet = *FSheet;
    FSheet = nullptr;
    try {
        if (sheet.Cells.HasCells() && !Failed()) {
            auto rows = std::make_unique<TXLSCellMMU>();
            rows->Swap(sheet.Cells);
            std::lock_guard<std::mutex> lock(FMutex);
            FJobs.push_back(std::move(rows));
        }
        FCond.notify_all();
        Drain();
        TXLSWriteXLSX::WriteSheetEnd(*FXml, sheet);
        FXml->Flush();
        FXml.reset();
        std::string start;
        FZip.BeginCapture(start);
        {
            TXmlWriter w(FZip);
            w.Declaration();
            TXLSWriteXLSX::WriteSheetStart(w, sheet);
            w.Flush();
        }
        FZip.EndCapture();
        FZip.EndEntryWithPrefix(start);
    } catch (...) {
        Fail();
    }
}

void TXLSXStreamWriter::Finish(TXc12Manager& model) {
    EndSheet();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FError) std::rethrow_exception(FError);
    }
    TXLSWriteXLSX writer;
    writer.Write(model, FZip);
    FZip.Close();
    FFile.Close();
    FOut.Commit();
}
