#pragma once
// Writing a new .xlsx file while its sheets fill: rows handed over from the cell store
// are turned into sheet XML on a thread of their own and deflated into the file, so
// reading the source and writing the file run at the same time, and a sheet of a
// million rows is never held whole. The rest of the package (styles, shared strings,
// workbook part, ...) is written at the end by the package writer, which lists the
// sheets written ahead in their usual place.
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "workbook/XLSCellMMU.h"
#include "workbook/XLSZipArchive.h"
#include "workbook/XmlWriter.h"
#include "workbook/Xc12Manager.h"

class TXLSXStreamWriter {
public:
    // Creates the temporary file beside path; only Finish puts it in place.
    explicit TXLSXStreamWriter(const std::string& path);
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
    void Run();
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
    std::deque<std::unique_ptr<TXLSCellMMU>> FJobs;
    // Written pieces handed back, emptied, for the sheet to fill again.
    std::vector<std::unique_ptr<TXLSCellMMU>> FSpare;
    bool FBusy = false;
    bool FQuit = false;
    std::exception_ptr FError;
    std::thread FThread;
};
