#pragma once
// Reads an .xlsx package into the workbook model: styles, shared strings, the
// workbook part with its sheets and defined names, every worksheet (streamed:
// a sheet of a million rows never becomes an element tree), and every other
// part kept with its content type and relationships so that a rewrite loses
// nothing (see XLSXKeptParts.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "workbook/OpcContentTypes.h"
#include "workbook/OpcRelationship.h"
#include "workbook/XmlReader.h"
#include "workbook/ZipReader.h"

class TXLSWorkbook;
class TXLSWorksheet;
class TXc12DataWorksheet;

class TXLSReadXLSX {
public:
    explicit TXLSReadXLSX(TXLSWorkbook& workbook);
    ~TXLSReadXLSX();

    // Reads a package file / a package held in memory. The workbook is
    // expected to be cleared to no sheets; on an error it is left partly filled.
    void Read(const std::string& fileName);
    void ReadMemory(std::string data);

    // Bounds against hostile packages.
    std::uint64_t MaxPartSize = TZipReader::DefaultMaxEntrySize;
    std::uint64_t MaxTotalSize = TZipReader::DefaultMaxTotalSize;
    int MaxDepth = TXmlReader::DefaultMaxDepth;

    // Warning 2001 for an element or attribute the reader does not know
    // (reported once per name and part).
    void Unknown(const TXmlReader& reader, bool element, const std::string& name);
    // reported: the names already reported for the part (by default those of
    // the part being read on this thread).
    void Unknown(int line, bool element, const std::string& name, std::set<std::string>* reported = nullptr);
    // The shared strings are read on a second thread while the sheets are;
    // waits for them (and raises their error). Afterwards their count is known.
    void WaitSharedStrings();
    bool SharedStringsKnown() const { return !FSSTJob; }
    std::uint32_t SharedStringsLoaded() const { return FSSTLoaded; }
    std::uint64_t SharedStringsBound() const { return FSSTBound; }

private:
    void ReadPackage(TZipReader& zip);
    std::string ReadPart(const std::string& name, bool required);
    void StreamPart(const std::string& name, TXmlHandler& handler, TXmlReader& reader);
    // Inflates an entry to sink; big ones on a second thread, ahead of sink.
    void StreamEntry(const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink);
    std::vector<TOpcRelationship> ReadRels(const std::string& sourcePart);
    void ReadStyles(const std::string& name);
    void ReadSharedStrings(const std::string& name, std::set<std::string>& reported);
    void StartSharedStrings(const std::string& name);
    void ReadWorkbookPart(const std::string& name, const std::vector<TOpcRelationship>& rels);
    void ReadWorksheet(const std::string& name, TXLSWorksheet& sheet);

    TXLSWorkbook& FWorkbook;
    TZipReader* FZip = nullptr;
    TOpcContentTypes FContentTypes;
    std::set<std::string> FConsumed;   // lower-case names of parts read into the model
    std::set<std::string> FReported;   // unknown names already reported for the current part
    std::string FCurrentPart;
    std::uint32_t FSSTLoaded = 0;       // entries of the shared-strings part
    std::uint64_t FSSTBound = 0;        // most entries the part can hold (while it is read)
    struct TSSTJob;
    std::unique_ptr<TSSTJob> FSSTJob;
    std::mutex FWarnLock;
    std::set<std::string> FSSTReported;
    bool FDate1904 = false;             // the workbook counts days from 1904
};
