#include "workbook/XLSXStreamWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSXSharedStringsWriter.h"
#include "workbook/XLSXWorksheetWriter.h"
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

TXLSXStreamWriter::TXLSXStreamWriter(const std::string& path, const TXc12DataSST* sst)
    : FOut(path, 0666), FFile(FOut.Fd(), path), FZip(FFile), FSst(sst), FThread([this] { Run(); }) {}

TXLSXStreamWriter::~TXLSXStreamWriter() {
    Stop();
    FSstXml.reset();
    FSstZip.reset();
    FSstFile.reset();
    if (FSstFd >= 0) ::close(FSstFd);
}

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
        TJob job;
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
            if (!failed && job.Rows) TXLSXWorksheetWriter::WriteRows(*FXml, *job.Rows);
        } catch (...) {
            std::lock_guard<std::mutex> lock(FMutex);
            if (!FError) FError = std::current_exception();
        }
        if (!job.Texts.empty()) WriteTexts(job.Texts);
        // Emptied here, off the filling thread, and handed back: the sheet fills memory
        // that is touched already instead of fresh pages.
        if (job.Rows) job.Rows->Recycle();
        job.Texts.clear();
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FBusy = false;
            if (job.Rows && FSpare.size() < kMaxJobs) FSpare.push_back(std::move(job.Rows));
            if (FSpareTexts.size() < kMaxJobs) FSpareTexts.push_back(std::move(job.Texts));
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
            std::string part = TXLSXWorksheetWriter::PartName(FStreamed++);
            while (FZip.HasEntry(part)) part = TXLSXWorksheetWriter::PartName(FStreamed++);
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
    if (!FSstStarted) BeginSharedStrings();
    std::unique_lock<std::mutex> lock(FMutex);
    WaitPulsing(FCond, lock, [this] { return FJobs.size() < kMaxJobs || FError; });
    if (FError) return;
    TJob job;
    if (!FSpare.empty()) {
        job.Rows = std::move(FSpare.back());
        FSpare.pop_back();
    } else {
        job.Rows = std::make_unique<TXLSCellMMU>();
        job.Rows->Recycle();
    }
    if (!FSpareTexts.empty()) {
        job.Texts = std::move(FSpareTexts.back());
        FSpareTexts.pop_back();
    }
    lock.unlock();
    // The table is this thread's: its new slots are read here, their texts (which stay
    // where they are while the table only grows) there.
    try {
        if (FSstAhead && !TakeNewTexts(job.Texts)) FSstAhead = false;
    } catch (...) {
        FSstAhead = false;  // the part is written at the end instead
    }
    if (!FSstAhead) job.Texts.clear();
    job.Rows->Swap(sheet.Cells);
    lock.lock();
    FJobs.push_back(std::move(job));
    lock.unlock();
    FCond.notify_all();
}

void TXLSXStreamWriter::BeginSharedStrings() {
    FSstStarted = true;
    if (!FSst) return;
    try {
        // A file of its own, never named, in the target's folder: on disk (not in memory)
        // where the target is, gone with the descriptor.
        std::string target = FOut.TargetPath();
        std::size_t slash = target.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        FSstFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (FSstFd < 0) return;
        FSstFile = std::make_unique<TXLSFileStream>(FSstFd, target);
        FSstFile->NoWriteBehind();
        FSstZip = std::make_unique<TXLSZipArchive>(*FSstFile, 1);
        // Room for the declaration and the sst tag with its count, and the blocks' own bytes.
        FSstZip->BeginEntry("xl/sharedStrings.xml", 256);
        FSstXml = std::make_unique<TXmlWriter>(*FSstZip);
        FSstFreed = FSst->Freed();
        FSstAhead = true;
    } catch (...) {
        FSstXml.reset();
        FSstZip.reset();
        FSstFile.reset();
    }
}

bool TXLSXStreamWriter::TakeNewTexts(std::vector<std::string_view>& texts) {
    const TXc12DataSST& sst = *FSst;
    // A hole (even one made before) may take a new text later: the usual way then.
    if (FSstBroken || sst.Freed() != FSstFreed || sst.UsedCount() != sst.Count() || sst.Count() < FSstTaken)
        return false;
    std::uint32_t count = sst.Count();
    texts.reserve(texts.size() + (count - FSstTaken));
    for (std::uint32_t i = FSstTaken; i < count; ++i) {
        if (sst.RichXml(i)) return false;  // written from its kept XML: the usual way
        texts.push_back(sst.TextAt(i));
    }
    FSstTaken = count;
    return true;
}

void TXLSXStreamWriter::WriteTexts(const std::vector<std::string_view>& texts) {
    if (FSstBroken) return;
    try {
        for (std::string_view t : texts) FSstXml->SharedStringItem(t);
    } catch (...) {
        FSstBroken = true;  // the part is written at the end instead
    }
}

bool TXLSXStreamWriter::EndSharedStrings(const TXc12DataSST& sst, TXLSWriteXLSX::TRawPart& part) {
    if (!FSstAhead || &sst != FSst || sst.Empty()) return false;
    try {
        Drain();
        // The thread is idle: the texts added since the last piece are written here.
        std::vector<std::string_view> rest;
        if (!TakeNewTexts(rest)) return false;
        WriteTexts(rest);
        if (FSstBroken) return false;
        TXLSXSharedStringsWriter::WriteEnd(*FSstXml);
        FSstXml->Flush();
        FSstXml.reset();
        std::string start;
        FSstZip->BeginCapture(start);
        {
            TXmlWriter w(*FSstZip);
            w.Declaration();
            TXLSXSharedStringsWriter::WriteStart(w, sst);
            w.Flush();
        }
        FSstZip->EndCapture();
        FSstZip->EndEntryWithPrefix(start);
        FSstFile->Flush();
        TXLSZipArchive::TEntryData d = FSstZip->EntryData("xl/sharedStrings.xml");
        part.Crc = d.Crc;
        part.CompressedSize = d.CompressedSize;
        part.Size = d.Size;
        const int fd = FSstFd;
        const std::string& name = FFile.Path();
        part.Copy = [fd, d, &name](const TXLSZipArchive::TRawSink& sink) {
            std::vector<char> buf(std::min<std::uint64_t>(d.CompressedSize, 1 << 20));
            for (std::uint64_t done = 0; done < d.CompressedSize;) {
                std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), d.CompressedSize - done));
                ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(d.Offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    int err = n < 0 ? errno : EIO;
                    throw EInOutError("Can not write file \"" + name + "\". " + std::strerror(err), err);
                }
                sink(buf.data(), static_cast<std::size_t>(n));
                done += static_cast<std::uint64_t>(n);
            }
        };
        return true;
    } catch (...) {
        return false;
    }
}

void TXLSXStreamWriter::EndSheet() {
    if (!FSheet) return;
    TXc12DataWorksheet& sheet = *FSheet;
    FSheet = nullptr;
    try {
        if (sheet.Cells.HasCells() && !Failed()) {
            TJob job;
            job.Rows = std::make_unique<TXLSCellMMU>();
            job.Rows->Swap(sheet.Cells);
            std::lock_guard<std::mutex> lock(FMutex);
            FJobs.push_back(std::move(job));
        }
        FCond.notify_all();
        Drain();
        TXLSXWorksheetWriter::WriteEnd(*FXml, sheet);
        FXml->Flush();
        FXml.reset();
        std::string start;
        FZip.BeginCapture(start);
        {
            TXmlWriter w(FZip);
            w.Declaration();
            TXLSXWorksheetWriter::WriteStart(w, sheet);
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
    TXLSWriteXLSX::TRawPart sst;
    if (EndSharedStrings(model.SST, sst)) writer.SetSharedStringsPart(std::move(sst));
    writer.Write(model, FZip);
    FZip.Close();
    FFile.Close();
    FOut.Commit();
}
