#pragma once
// Reads an .xlsx package into the workbook model: the package and workbook
// parts here, with their sheets and defined names; styles, shared strings
// and every worksheet through the readers of those parts (a sheet of a
// million rows is streamed, never an element tree); every other part kept
// with its content type and relationships so that a rewrite loses nothing
// (see XLSXKeptParts.h).
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "workbook/OpcContentTypes.h"
#include "workbook/OpcRelationship.h"
#include "workbook/XmlNode.h"
#include "workbook/XmlReader.h"
#include "workbook/ZipReader.h"

class TXLSWorkbook;
class TXLSXSharedStringsReader;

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

    // For the part readers, while a package is read.
    // Warning 2001 for an element or attribute the reader does not know,
    // reported once per name in reported (the names its part reported).
    void Unknown(int line, bool element, const std::string& name, std::set<std::string>& reported);
    TZipReader& Zip() { return *FZip; }
    // The entry of a part that is read into the model (and so not kept);
    // raises when the package has none.
    const TZipEntry& ConsumePart(const std::string& name);
    // The relationships of a part (read into the model too).
    std::vector<TOpcRelationship> ReadRels(const std::string& sourcePart);
    // Root attributes that the writer does not write itself: namespace
    // declarations other than the default and "r", and plain attributes.
    static std::string ExtraRootAttrs(const TXmlNode& root);

private:
    void ReadPackage(const std::shared_ptr<TZipReader>& zip);
    std::string ReadPart(const std::string& name, bool required);
    void ReadWorkbookPart(const std::string& name, const std::vector<TOpcRelationship>& rels,
                          TXLSXSharedStringsReader& strings);

    TXLSWorkbook& FWorkbook;
    TZipReader* FZip = nullptr;
    TOpcContentTypes FContentTypes;
    std::set<std::string> FConsumed;   // lower-case names of parts read into the model
    std::mutex FWarnLock;
};
