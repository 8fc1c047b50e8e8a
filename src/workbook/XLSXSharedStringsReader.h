#pragma once
// Reads the shared-strings part into the model's table: the si elements are
// read by the sheet scanner (plain ones straight into the table, the others
// through a tree), the root by Expat. The strings of a big workbook are read
// on a second thread while the sheets are: cells only count references to
// them until the sheet is read (or until a cell needs the table), then wait
// for them.
#include <atomic>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "workbook/Xc12DataSST.h"
#include "workbook/ZipReader.h"

class TXLSReadXLSX;

class TXLSXSharedStringsReader {
public:
    // owner: where unknown names are reported.
    TXLSXSharedStringsReader(TXLSReadXLSX& owner, TXc12DataSST& sst);
    // Stops and waits for the thread; an error it ended in is dropped (one is on its way
    // already, or the reading was stopped).
    ~TXLSXSharedStringsReader();

    // Reads the part (entry of zip), on a thread of its own when it is big.
    void Start(TZipReader& zip, const TZipEntry& entry, const std::string& name, int maxDepth);
    // Waits for the strings (and raises their error). Afterwards their count is known.
    void Wait();
    bool Known() const { return !FThread.joinable(); }
    // Entries of the part, once known.
    std::uint32_t Loaded() const { return FLoaded; }
    // The most entries the part can hold (while it is read).
    std::uint64_t Bound() const { return FBound; }
    // The table it fills.
    TXc12DataSST& Table() const { return FSST; }

    // A string element the scanner kept as raw XML (an si or is element with
    // runs or phonetic text) into the table; returns its slot. scope: the
    // namespace declarations in force where it stood.
    static std::uint32_t AddCaptured(TXc12DataSST& sst, std::string_view xml, const std::string& partName,
                                     const std::vector<std::pair<std::string, std::string>>* scope);

private:
    void ReadPart(TZipReader& zip, const TZipEntry& entry, const std::string& name, int maxDepth);

    TXLSReadXLSX& FOwner;
    TXc12DataSST& FSST;
    std::uint32_t FLoaded = 0;
    std::uint64_t FBound = 0;
    std::thread FThread;
    std::atomic<bool> FDone{false};     // the thread has finished its part
    std::atomic<bool> FCancel{false};   // the reading was given up: the thread stops early
    std::exception_ptr FError;
    std::set<std::string> FReported;   // unknown names already reported for the part
};
