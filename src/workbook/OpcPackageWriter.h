#pragma once
// The package layer of the .xlsx writer: parts, relationship ids and content
// types. Parts are streamed into the zip one after the other; the content
// types and the relationship parts are written by Close.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbook/XmlWriter.h"
#include "workbook/Xc12Package.h"
#include "workbook/ZipReader.h"

class TOpcPackageWriter {
public:
    explicit TOpcPackageWriter(TXLSZipArchive& zip);
    ~TOpcPackageWriter();

    void Open();
    // Content types and relationship parts.
    void Close();
    bool IsOpen() const { return FOpen; }

    // A relationship from source ("" = package root) to the part targetPart
    // (full part name); returns its id. The same target from the same source
    // gives the existing id.
    std::string AddRelationship(const std::string& source, const std::string& targetPart, const std::string& type);
    // A relationship kept from a read file: target as written there; the id
    // is kept when given and free, else the next free one is taken.
    std::string AddKeptRelationship(const std::string& source, const TXc12Relationship& rel, bool keepId);
    void AddOverride(const std::string& partName, const std::string& contentType);
    void AddDefault(const std::string& extension, const std::string& contentType);

    // Starts a part: its zip entry opens and its content type is registered
    // (when not empty). The returned serializer is valid until EndPart.
    TXmlWriter& BeginPart(const std::string& partName, const std::string& contentType);
    void EndPart();
    // A whole part from bytes (kept parts).
    void WritePart(const std::string& partName, const std::string& contentType, const std::string& data);
    // A part of a read package copied as it is stored there (compressed bytes,
    // CRC and sizes), checked on the way, never held whole.
    void CopyPart(const std::string& partName, const std::string& contentType, TZipReader& source,
                  const TZipEntry& entry);
    // A part whose compressed bytes exist already (deflated ahead): copy hands them to the sink.
    void WriteRawPart(const std::string& partName, const std::string& contentType, std::uint16_t method,
                      std::uint32_t crc, std::uint64_t compressedSize, std::uint64_t size,
                      const std::function<void(const TXLSZipArchive::TRawSink& sink)>& copy);

    // Folder-relative target of targetPart seen from source's folder.
    static std::string RelativeTarget(const std::string& source, const std::string& targetPart);
    static std::string RelsPartName(const std::string& source);

private:
    struct TSource {
        std::string Part;
        std::vector<TXc12Relationship> Rels;
    };
    TSource& SourceOf(const std::string& part);

    TXLSZipArchive& FZip;
    bool FOpen = false;
    std::unique_ptr<TXmlWriter> FPart;
    std::vector<TXc12ContentTypeDefault> FDefaults;
    std::vector<std::pair<std::string, std::string>> FOverrides;
    std::vector<TSource> FSources;
};
