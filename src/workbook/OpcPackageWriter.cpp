/*
 * Streams an .xlsx package's parts into the zip one at a time while collecting what Close writes
 * last: content-type defaults and overrides, and each source part's relationships, become
 * [Content_Types].xml and one _rels part per source. Only one zip entry is open at a time, so each
 * way of starting a part first ends a part still open through EndPart. Parts can be written only
 * between Open and Close.
 */
#include "workbook/OpcPackageWriter.h"

#include "base/Exception.h"
#include "workbook/XLSTypes.h"
#include "workbook/XLSXNames.h"

TOpcPackageWriter::TOpcPackageWriter(TXLSZipArchive& zip) : FZip(zip) {
    // Starts with the standard extension defaults, so AddDefault only adds extensions not already
    // among them.
    for (const auto& d : xlsx::kStandardDefaults) FDefaults.push_back({d.Extension, d.ContentType});
}

TOpcPackageWriter::~TOpcPackageWriter() = default;

void TOpcPackageWriter::Open() { FOpen = true; }

// Linear find-or-append: a source gets its entry on its first relationship, and Close writes the
// sources in that order.
TOpcPackageWriter::TSource& TOpcPackageWriter::SourceOf(const std::string& part) {
    for (auto& s : FSources)
        if (s.Part == part) return s;
    FSources.push_back({part, {}});
    return FSources.back();
}

std::string TOpcPackageWriter::RelativeTarget(const std::string& source, const std::string& targetPart) {
    std::string folder;
    auto slash = source.find_last_of('/');
    if (slash != std::string::npos) folder = source.substr(0, slash + 1);
    // A source at the package root sees every part by its full name.
    if (folder.empty()) return targetPart;
    if (targetPart.compare(0, folder.size(), folder) == 0) return targetPart.substr(folder.size());
    // Up as many folders as needed.
    std::string up, rest = targetPart;
    std::string f = folder;
    // Each pass drops the last folder of f and adds one "../": from "xl/worksheets/sheet1.xml" to
    // "xl/media/image1.png", f goes from "xl/worksheets/" to "xl/", which prefixes the target,
    // giving "../media/image1.png".
    while (!f.empty() && rest.compare(0, f.size(), f) != 0) {
        f.pop_back();
        auto s = f.find_last_of('/');
        f = s == std::string::npos ? std::string() : f.substr(0, s + 1);
        up += "../";
    }
    return up + rest.substr(f.size());
}

std::string TOpcPackageWriter::RelsPartName(const std::string& source) {
    // The root's relationships live in "_rels/.rels"; "xl/workbook.xml" gets
    // "xl/_rels/workbook.xml.rels".
    if (source.empty()) return "_rels/.rels";
    auto slash = source.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? source : source.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

std::string TOpcPackageWriter::AddRelationship(const std::string& source, const std::string& targetPart, const std::string& type) {
    TSource& s = SourceOf(source);
    std::string target = RelativeTarget(source, targetPart);
    // Only internal relationships are matched, by relative target alone, so the same target asked
    // for with another type returns the existing id.
    for (const auto& r : s.Rels)
        if (r.Target == target && r.TargetMode.empty()) return r.Id;
    TXc12Relationship rel{"rId" + std::to_string(s.Rels.size() + 1), type, target, ""};
    // An id taken by a kept relationship is skipped.
    for (std::size_t n = s.Rels.size() + 1;; ++n) {
        rel.Id = "rId" + std::to_string(n);
        bool taken = false;
        for (const auto& r : s.Rels) taken = taken || r.Id == rel.Id;
        if (!taken) break;
    }
    s.Rels.push_back(rel);
    return rel.Id;
}

std::string TOpcPackageWriter::AddKeptRelationship(const std::string& source, const TXc12Relationship& rel, bool keepId) {
    TSource& s = SourceOf(source);
    TXc12Relationship r = rel;
    // The given id stays only when keepId is set, the id is non-empty and this source does not use
    // it yet; otherwise it is numbered as in AddRelationship. Targets are not compared, so kept
    // relationships are never merged.
    bool free = !r.Id.empty();
    for (const auto& x : s.Rels) free = free && x.Id != r.Id;
    if (!keepId || !free) {
        for (std::size_t n = s.Rels.size() + 1;; ++n) {
            r.Id = "rId" + std::to_string(n);
            bool taken = false;
            for (const auto& x : s.Rels) taken = taken || x.Id == r.Id;
            if (!taken) break;
        }
    }
    s.Rels.push_back(r);
    return r.Id;
}

void TOpcPackageWriter::AddOverride(const std::string& partName, const std::string& contentType) {
    // Override part names are stored with a leading '/'; the first content type registered for a
    // part wins.
    std::string key = "/" + partName;
    for (const auto& o : FOverrides)
        if (o.first == key) return;
    FOverrides.emplace_back(key, contentType);
}

void TOpcPackageWriter::AddDefault(const std::string& extension, const std::string& contentType) {
    std::string lower = extension;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Extensions compare ignoring case, but the first spelling and its content type stay.
    for (const auto& d : FDefaults) {
        std::string e = d.Extension;
        for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (e == lower) return;
    }
    FDefaults.push_back({extension, contentType});
}

TXmlWriter& TOpcPackageWriter::BeginPart(const std::string& partName, const std::string& contentType) {
    if (!FOpen) throw Exception("OPC Workbook is not open.");
    if (FPart) EndPart();
    FZip.BeginEntry(partName);
    if (!contentType.empty()) AddOverride(partName, contentType);
    FPart = std::make_unique<TXmlWriter>(FZip);
    FPart->Declaration();
    return *FPart;
}

void TOpcPackageWriter::EndPart() {
    if (!FPart) throw Exception("Close on not open OPC Item.");
    // Flushed before the entry ends, so all of the part's buffered bytes are written while its
    // entry is open.
    FPart->Flush();
    FPart.reset();
    FZip.EndEntry();
}

void TOpcPackageWriter::WritePart(const std::string& partName, const std::string& contentType, const std::string& data) {
    if (!FOpen) throw Exception("OPC Workbook is not open.");
    if (FPart) EndPart();
    FZip.BeginEntry(partName);
    if (!contentType.empty()) AddOverride(partName, contentType);
    FZip.Write(data.data(), data.size());
    FZip.EndEntry();
}

void TOpcPackageWriter::CopyPart(const std::string& partName, const std::string& contentType, TZipReader& source,
                                 const TZipEntry& entry) {
    // The entry's stored method, CRC and sizes are passed on, so the compressed bytes are copied
    // without inflating or deflating them.
    WriteRawPart(partName, contentType, entry.Method, entry.Crc, entry.CompressedSize, entry.UncompressedSize,
                 [&](const TXLSZipArchive::TRawSink& sink) { source.CopyRaw(entry, sink); });
}

void TOpcPackageWriter::WriteRawPart(const std::string& partName, const std::string& contentType, std::uint16_t method,
                                     std::uint32_t crc, std::uint64_t compressedSize, std::uint64_t size,
                                     const std::function<void(const TXLSZipArchive::TRawSink&)>& copy) {
    if (!FOpen) throw Exception("OPC Workbook is not open.");
    if (FPart) EndPart();
    if (!contentType.empty()) AddOverride(partName, contentType);
    // Unlike WritePart, no entry is begun here; the whole entry goes through WriteRawEntry.
    FZip.WriteRawEntry(partName, method, crc, compressedSize, size, copy);
}

void TOpcPackageWriter::Close() {
    if (!FOpen) throw Exception("OPC Workbook is not open.");
    if (FPart) EndPart();
    {
        // An empty content type keeps [Content_Types].xml itself, and the _rels parts below, out
        // of the overrides.
        TXmlWriter& w = BeginPart("[Content_Types].xml", "");
        w.StartElement("Types", TXmlAttributes().Add("xmlns", xlsx::kNsContentTypes));
        for (const auto& d : FDefaults)
            w.EmptyElement("Default", TXmlAttributes().Add("Extension", d.Extension).Add("ContentType", d.ContentType));
        for (const auto& o : FOverrides)
            w.EmptyElement("Override", TXmlAttributes().Add("ContentType", o.second).Add("PartName", o.first));
        w.EndElement("Types");
        EndPart();
    }
    for (const auto& s : FSources) {
        // Sources with no relationships get no _rels part.
        if (s.Rels.empty()) continue;
        TXmlWriter& w = BeginPart(RelsPartName(s.Part), "");
        w.StartElement("Relationships", TXmlAttributes().Add("xmlns", xlsx::kNsPackageRelationships));
        for (const auto& r : s.Rels) {
            TXmlAttributes a;
            if (!r.TargetMode.empty()) a.Add("TargetMode", r.TargetMode);
            a.Add("Target", r.Target).Add("Type", r.Type).Add("Id", r.Id);
            w.EmptyElement("Relationship", a);
        }
        w.EndElement("Relationships");
        EndPart();
    }
    // From here BeginPart, WritePart, WriteRawPart and Close throw until Open is called again.
    FOpen = false;
}
