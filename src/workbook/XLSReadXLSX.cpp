/*
 * Reads an .xlsx package into the workbook model. ReadPackage opens the zip with size limits,
 * reads the content types and root relationships, refuses Strict Open XML, reads the styles,
 * starts the shared strings on their own thread and then reads the workbook part, which inserts
 * the sheets and reads each worksheet part. FZip points at the open package only during
 * ReadPackage, and every part read is recorded in FConsumed so that leftover parts, and
 * relationships and settings the writer does not produce itself, can be kept and written back.
 */
#include "workbook/XLSReadXLSX.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "workbook/XLSWorkbook.h"
#include "workbook/XLSXKeptParts.h"
#include "workbook/XLSXNames.h"
#include "workbook/XLSXSharedStringsReader.h"
#include "workbook/XLSXStylesReader.h"
#include "workbook/XLSXWorksheetReader.h"
#include "workbook/XmlReader.h"

namespace {
constexpr const char* kStrictRefusal =
    "The workbook is saved as Strict Open XML, which can not be read; save it as an Excel Workbook (.xlsx) and try again";
}  // namespace

TXLSReadXLSX::TXLSReadXLSX(TXLSWorkbook& workbook) : FWorkbook(workbook) {}
TXLSReadXLSX::~TXLSReadXLSX() = default;

// Each element or attribute name is reported once per set: the E or A prefix keeps an element and
// an attribute of the same name apart, and insert's second value is false for a repeat.
void TXLSReadXLSX::Unknown(int line, bool element, const std::string& name, std::set<std::string>& reported) {
    std::lock_guard<std::mutex> lock(FWarnLock);   // the shared strings report from their own thread
    std::string key = (element ? "E" : "A") + name;
    if (!reported.insert(key).second) return;
    FWorkbook.AddWarning(2001, "XML read error: \"Row " + std::to_string(line) + ": Unknown " +
                                   (element ? "Element" : "Attribute") + " \"" + name + "\"\"");
}

// The root's attributes other than the two namespace declarations, each as a space, the name, and
// the escaped value in double quotes, ready to go into the root start tag again.
std::string TXLSReadXLSX::ExtraRootAttrs(const TXmlNode& root) {
    std::string out;
    for (const auto& a : root.Attrs) {
        if (a.Name == "xmlns" || a.Name == "xmlns:r") continue;
        out += ' ';
        out += a.Name;
        out += "=\"";
        XmlEscape(a.Value, out);
        out += '"';
    }
    return out;
}

void TXLSReadXLSX::Read(const std::string& fileName) {
    ReadPackage(TZipReader::OpenFile(fileName));
}

void TXLSReadXLSX::ReadMemory(std::string data) {
    ReadPackage(TZipReader::OpenMemory(std::move(data)));
}

const TZipEntry& TXLSReadXLSX::ConsumePart(const std::string& name) {
    const TZipEntry* e = FZip->Find(name);
    if (!e) throw Exception("The package has no part \"" + name + "\"");
    // Stored lower-cased so the set of read parts matches names of any case when the rest of the
    // package is kept.
    FConsumed.insert(LowerCase(e->Name));
    return *e;
}

std::string TXLSReadXLSX::ReadPart(const std::string& name, bool required) {
    // A missing optional part reads as empty, the same as an empty one.
    if (!required && !FZip->Find(name)) return {};
    return FZip->ReadAll(ConsumePart(name));
}

std::vector<TOpcRelationship> TXLSReadXLSX::ReadRels(const std::string& sourcePart) {
    std::string relsName = OpcRelsPartName(sourcePart);
    const TZipEntry* e = FZip->Find(relsName);
    // A part without relationships is not an error.
    if (!e) return {};
    FConsumed.insert(LowerCase(e->Name));
    return OpcParseRelationships(FZip->ReadAll(*e), relsName, sourcePart);
}

void TXLSReadXLSX::ReadPackage(const std::shared_ptr<TZipReader>& package) {
    TZipReader& zip = *package;
    FZip = &zip;
    // Limits go on before any part is read, so every ReadAll below is bounded.
    zip.SetLimits(MaxPartSize, MaxTotalSize);
    TXc12Manager& m = FWorkbook.Manager();
    m.SheetFixup = &TXLSXKeptParts::Instance();

    std::string ct = ReadPart("[Content_Types].xml", true);
    FContentTypes.Parse(ct);
    {
        // Defaults the writer does not write itself travel with the kept parts.
        auto standard = [](const std::string& ext) {
            for (const auto& d : xlsx::kStandardDefaults)
                if (ext == d.Extension) return true;
            return false;
        };
        auto root = ParseXmlTree(ct, "[Content_Types].xml");
        for (const auto& c : root->Children) {
            // Only Default entries count here; Override entries are passed over.
            if (c->IsText() || c->LocalName() != "Default") continue;
            const TXmlAttr* ext = c->Attr("Extension");
            const TXmlAttr* type = c->Attr("ContentType");
            // The extension is compared lower-cased but stored as written.
            if (ext && type && !standard(LowerCase(ext->Value))) m.KeptDefaults.push_back({ext->Value, type->Value});
        }
    }

    std::vector<TOpcRelationship> rootRels = ReadRels("");
    // Strict Open XML (ISO/IEC 29500 strict) uses other namespaces throughout,
    // in every part the writer would keep as it is: written back into a
    // transitional package they would no longer be understood. Such files
    // are refused before anything is read.
    for (const auto& r : rootRels) {
        // The strict form is recognised by its namespace prefix in the relationship type.
        if (OpcRelKind(r.Type) == "officeDocument" && r.Type.find(xlsx::kNsStrictPrefix) != std::string::npos)
            throw Exception(kStrictRefusal);
    }
    std::string workbookPart;
    for (const auto& r : rootRels) {
        std::string_view kind = OpcRelKind(r.Type);
        // Only the first internal officeDocument relationship names the workbook; a later one
        // falls through to the branches below.
        if (kind == "officeDocument" && !r.External && workbookPart.empty()) {
            workbookPart = r.Target;
        } else if (kind == "core-properties" && !r.External) {
            m.CoreXml = ReadPart(r.Target, false);
            if (!m.CoreXml.empty()) ParseXmlTree(m.CoreXml, r.Target);   // refuse a damaged one now
        } else if (kind == "extended-properties" || (!r.External && TXLSXKeptParts::IsDropped(r.Target))) {
            // rewritten from the model
        } else {
            // Any other relationship is kept, an internal target made relative to the package
            // root.
            m.KeptRootRels.push_back({r.Id, r.Type, r.External ? r.Target : OpcRelativeTarget("", r.Target),
                                      r.External ? "External" : ""});
        }
    }
    if (workbookPart.empty()) throw Exception("The package has no workbook part");
    // The relationship alone is not enough: its target must exist in the zip.
    if (!zip.Find(workbookPart)) throw Exception("The package has no part \"" + workbookPart + "\"");

    std::vector<TOpcRelationship> wbRels = ReadRels(workbookPart);
    for (const auto& r : wbRels) {
        if (r.External) continue;
        std::string_view kind = OpcRelKind(r.Type);
        // Styles are read in full, on this thread, before strings and sheets; a styles
        // relationship whose part is missing is passed over.
        if (kind == "styles" && FZip->Find(r.Target))
            TXLSXStylesReader(m.StyleSheet).Read(ReadPart(r.Target, true), r.Target, MaxDepth);
    }
    // Its thread ends before anything here goes, whatever happens.
    TXLSXSharedStringsReader strings(*this, m.SST);
    for (const auto& r : wbRels) {
        if (r.External) continue;
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "sharedStrings" && FZip->Find(r.Target)) {
            // Only the first sharedStrings relationship with an existing part is started;
            // ConsumePart marks it read before its thread begins.
            strings.Start(zip, ConsumePart(r.Target), r.Target, MaxDepth);
            break;
        }
    }
    // The workbook and its sheets are read while the strings reader runs.
    ReadWorkbookPart(workbookPart, wbRels, strings);
    // Wait comes before the remaining parts are kept, so the SST is complete and the thread no
    // longer reports through this reader.
    strings.Wait();
    // Handed the set of parts already read, so only the others are taken as kept parts.
    TXLSXKeptParts::KeepRemaining(package, FConsumed, FContentTypes, m);
    FZip = nullptr;
}

void TXLSReadXLSX::ReadWorkbookPart(const std::string& name, const std::vector<TOpcRelationship>& rels,
                                    TXLSXSharedStringsReader& strings) {
    TXc12Manager& m = FWorkbook.Manager();
    std::string xml = ReadPart(name, true);
    // Tested on the raw text, before parsing, so a strict workbook part reached through a
    // transitional relationship is refused too.
    if (xml.find(xlsx::kNsStrictPrefix) != std::string::npos && xml.find("spreadsheetml/main") != std::string::npos)
        throw Exception(kStrictRefusal);
    auto root = ParseXmlTree(xml, name);
    if (root->LocalName() != "workbook") throw Exception("The part \"" + name + "\" is no workbook");

    struct TSheetRef {
        std::string Name;
        TXc12Visibility Visibility;
        std::string Part;
    };
    std::vector<TSheetRef> sheets;
    // Filled aside and set after the sheets are in: inserting them must not
    // shift the sheet positions these settings hold.
    TXc12WorkbookSettings settings;
    settings.Read = true;
    settings.RootAttributes = ExtraRootAttrs(*root);
    // A macro-enabled workbook or a template is written back as what it is.
    std::string type = FContentTypes.Lookup(name);
    // Any other content type leaves ContentType empty.
    for (const char* kept : {xlsx::kCtWorkbookMacroEnabled, xlsx::kCtTemplate, xlsx::kCtTemplateMacroEnabled})
        if (type == kept) settings.ContentType = type;
    std::set<std::string> keptIds;
    bool afterSheets = false;
    bool date1904 = false;   // the workbook counts days from 1904
    // Every child except sheets is kept as raw XML, in BeforeSheets or AfterSheets by its place
    // relative to sheets, so the writer can put it back where it stood; workbookPr is read for
    // date1904 and kept as well.
    for (auto& c : root->Children) {
        if (c->IsText()) continue;
        if (c->LocalName() == "sheets") {
            afterSheets = true;
            for (const auto& s : c->Children) {
                if (s->IsText() || s->LocalName() != "sheet") continue;
                const TXmlAttr* nm = s->Attr("name");
                const TXmlAttr* id = nullptr;
                // The relationship id is any relationship-reference attribute whose name ends in
                // :id, whatever its prefix.
                for (const auto& a : s->Attrs)
                    if (a.RelRef && a.Name.size() >= 3 && a.Name.compare(a.Name.size() - 3, 3, ":id") == 0) id = &a;
                const TXmlAttr* state = s->Attr("state");
                if (!nm || !id) throw Exception("The part \"" + name + "\" has a sheet without name or relationship");
                auto rel = std::find_if(rels.begin(), rels.end(), [&](const TOpcRelationship& r) { return r.Id == id->Value; });
                if (rel == rels.end() || rel->External)
                    throw Exception("The package has no part for sheet \"" + nm->Value + "\"");
                // A sheet of another kind has no worksheet to read: its Part becomes \x01 plus the
                // relationship id, marking it as kept whole rather than a path, and the id is
                // remembered so its relationship is kept.
                if (OpcRelKind(rel->Type) != "worksheet") {
                    if (!FZip->Find(rel->Target)) throw Exception("The package has no part \"" + rel->Target + "\"");
                    // Chart sheets and the like are kept whole.
                    keptIds.insert(rel->Id);
                    sheets.push_back({nm->Value, TXc12Visibility::Visible, ""});
                    TSheetRef& ref = sheets.back();
                    ref.Part = "\x01" + rel->Id;
                } else {
                    sheets.push_back({nm->Value, TXc12Visibility::Visible, rel->Target});
                }
                // Any other state, or none, leaves the sheet visible.
                if (state && state->Value == "hidden") sheets.back().Visibility = TXc12Visibility::Hidden;
                if (state && state->Value == "veryHidden") sheets.back().Visibility = TXc12Visibility::VeryHidden;
            }
            continue;
        }
        if (c->LocalName() == "workbookPr") {
            const TXmlAttr* d = c->Attr("date1904");
            date1904 = d && (d->Value == "1" || d->Value == "true");
        }
        std::string raw = c->ToString();
        (afterSheets ? settings.AfterSheets : settings.BeforeSheets) += raw;
    }

    // Relationships of the workbook part that the writer does not make itself.
    for (const auto& r : rels) {
        std::string_view kind = OpcRelKind(r.Type);
        // These kinds the writer makes itself, and calcChain is not carried over.
        if (kind == "styles" || kind == "worksheet" || kind == "sharedStrings" || kind == "calcChain") continue;
        if (!r.External && TXLSXKeptParts::IsDropped(r.Target)) continue;
        if (!r.External && !FZip->Find(r.Target)) continue;   // dangling: nothing to keep
        // A sheet-like part is kept only when a sheet entry pointed at it, so an unreferenced one
        // is not carried along.
        if (kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
            if (!keptIds.count(r.Id)) continue;
        }
        m.KeptWorkbookRels.push_back({r.Id, r.Type,
                                      r.External ? r.Target : OpcRelativeTarget(xlsx::kWorkbookPart, r.Target),
                                      r.External ? "External" : ""});
    }

    for (const auto& s : sheets) {
        // Sheets are appended in document order, each kept one taking its relationship id from the
        // tag set above.
        TXc12DataWorksheet* d = m.InsertSheet(m.Sheets.size(), s.Name);
        d->Visibility = s.Visibility;
        if (!s.Part.empty() && s.Part[0] == '\x01') d->KeptSheetRelId = s.Part.substr(1);
    }
    m.Workbook = std::move(settings);
    FWorkbook.RebuildSheets();
    TXLSXWorksheetReader worksheets(*this, strings, date1904);
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Kept sheets and sheets without a part are not read; the index still advances so
        // Items(int(i)) stays with sheets[i].
        if (sheets[i].Part.empty() || sheets[i].Part[0] == '\x01') continue;
        worksheets.Read(sheets[i].Part, FWorkbook.Items(int(i)));
    }
}
