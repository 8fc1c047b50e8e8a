#pragma once
// Writing a new .xlsx file while its sheets fill: rows handed over from the cell store
// are turned into sheet XML on a thread of their own and deflated into the file, so
// reading the source and writing the file run at the same time, and a sheet of a
// million rows is never held whole. The rest of the package (styles, workbook part, ...)
// is written at the end by the package writer, which lists the sheets written ahead in
// their usual place.
//
// The shared strings are written ahead as well: while the table only grows (no text
// freed, so no slot changes its text), the texts new since the last piece go to the
// thread with each piece, and their items are deflated into a scratch file beside the
// target; at the end the count goes before them and the part is copied into the
// package as it is. Otherwise (a text freed, a rich text, no scratch file) the part is
// written from the table at the end, as before.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "workbook/XLSCellMMU.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSZipArchive.h"
#include "workbook/XmlWriter.h"
#include "workbook/Xc12DataSST.h"
#include "workbook/Xc12Manager.h"

class TXLSXStreamWriter {
public:
    // Creates the temporary file beside path; only Finish puts it in place. sst: the
    // workbook's shared-string table, whose part is written ahead (none: not).
    explicit TXLSXStreamWriter(const std::string& path, const TXc12DataSST* sst = nullptr);
    // Unfinished: the thread stops and the temporary file goes.
    ~TXLSXStreamWriter();
    TXLSXStreamWriter(const TXLSXStreamWriter&) = delete;
    TXLSXStreamWriter& operator=(const TXLSXStreamWriter&) = delete;

    // The rows in sheet's cell store (complete rows, after those handed over before) go
    // to its part; the store is left empty. A sheet other than the one being written
    // first ends that one. columns: how many columns the sheet's rows may have (bounds
    // the room kept for the start of the part).
    void Stream(TXc12DataWorksheet& sheet, std::size_t columns);
    // Ends the sheet being written, with what is still in its store: its dimension and
    // look are final now. Neither this nor Stream raises: a failure (a full disk, say)
    // is kept and raised by Finish, and the rows not yet handed over stay in the model.
    void EndSheet();
    bool Writing(const TXc12DataWorksheet& sheet) const { return FSheet == &sheet; }
    // Ends the sheet, writes the rest of the package and puts the file in place.
    void Finish(TXc12Manager& model);

private:
    struct TJob {
        std::unique_ptr<TXLSCellMMU> Rows;
        std::vector<std::string_view> Texts;  // shared strings new since the last job
    };
    void Run();
    // The shared strings written ahead (see above).
    void BeginSharedStrings();
    bool TakeNewTexts(std::vector<std::string_view>& texts);
    void WriteTexts(const std::vector<std::string_view>& texts);
    bool EndSharedStrings(const TXc12DataSST& sst, TXLSWriteXLSX::TRawPart& part);
    void Drain();
    void Fail();    // keeps the exception being handled for Finish
    bool Failed();
    void Stop();

    TAtomicFile FOut;
    TXLSFileStream FFile;
    TXLSZipArchive FZip;
    std::unique_ptr<TXmlWriter> FXml;   // of the part being streamed; used by the thread
    TXc12DataWorksheet* FSheet = nullptr;
    std::size_t FRoom = 0;
    std::size_t FStreamed = 0;          // parts begun, for their names

    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<TJob> FJobs;
    // Written pieces handed back, emptied, for the sheet to fill again.
    std::vector<std::unique_ptr<TXLSCellMMU>> FSpare;
    std::vector<std::vector<std::string_view>> FSpareTexts;
    bool FBusy = false;
    bool FQuit = false;
    std::exception_ptr FError;

    const TXc12DataSST* FSst;
    bool FSstStarted = false;
    bool FSstAhead = false;                 // the filling thread's view: still writing ahead
    std::atomic<bool> FSstBroken{false};    // the thread's: a failure there ends it
    std::uint32_t FSstTaken = 0;            // slots handed over so far
    std::uint64_t FSstFreed = 0;            // the table's Freed() when they began
    int FSstFd = -1;
    std::unique_ptr<TXLSFileStream> FSstFile;
    std::unique_ptr<TXLSZipArchive> FSstZip;
    std::unique_ptr<TXmlWriter> FSstXml;

    std::thread FThread;
};
