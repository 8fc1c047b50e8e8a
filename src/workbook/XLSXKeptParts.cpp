#include "workbook/XLSXKeptParts.h"

#include <algorithm>
#include <map>

#include "base/StrUtil.h"
#include "workbook/OpcRelationship.h"
#include "workbook/XLSTypes.h"
#include "workbook/XLSXNames.h"
#include "workbook/XmlReader.h"

namespace {

std::string BaseName(const std::string& part) {
    size_t p = part.rfind('/');
    return p == std::string::npos ? part : part.substr(p + 1);
}

// The part a relationships part belongs to: "xl/_rels/workbook.xml.rels" ->
// "xl/workbook.xml", "_rels/.rels" -> "" (the package).
std::string RelsSource(const std::string& relsName) {
    size_t slash = relsName.rfind("/_rels/");
    return slash == std::string::npos ? relsName.substr(6, relsName.size() - 11)
                                      : relsName.substr(0, slash) + "/" + relsName.substr(slash + 7, relsName.size() - slash - 12);
}

}  // namespace

TXLSXKeptParts& TXLSXKeptParts::Instance() {
    static TXLSXKeptParts instance;
    return instance;
}

bool TXLSXKeptParts::IsDropped(const std::string& partName) {
    std::string base = BaseName(partName);
    return LowerCase(base) == "calcchain.xml" || LowerCase(base) == "app.xml" || StartsWithText(base, "printerSettings");
}

void TXLSXKeptParts::KeepRemaining(const std::shared_ptr<TZipReader>& zip, const std::set<std::string>& consumed,
                                   const TOpcContentTypes& types, TXc12Manager& m) {
    for (const auto& e : zip->Entries()) {
        std::string lower = LowerCase(e.Name);
        if (consumed.count(lower)) continue;
        if (!e.Name.empty() && e.Name.back() == '/') continue;   // a directory entry
        if (IsDropped(e.Name)) continue;
        TXc12KeptPart part;
        part.Name = e.Name;
        bool isRels = lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".rels") == 0;
        if (isRels) {
            part.Data = zip->ReadAll(e);
            // Relationships of a kept part: those to dropped parts go.
            std::string source = RelsSource(e.Name);
            auto rels = OpcParseRelationships(part.Data, e.Name, source);
            size_t before = rels.size();
            rels.erase(std::remove_if(rels.begin(), rels.end(), [&](const TOpcRelationship& r) { return !r.External && IsDropped(r.Target); }),
                       rels.end());
            if (rels.size() != before) part.Data = OpcWriteRelationships(rels, source);
        } else {
            part.ContentType = types.Lookup(e.Name);
            // A damaged or bomb-like part is refused now, before anything is written.
            zip->Read(e, [](const char*, size_t) {});
            part.Source = zip;
            part.Entry = e;
        }
        m.KeptParts.push_back(std::move(part));
    }
}

namespace {
// Adjusts one raw XML run of workbook settings; false when nothing changed.
bool ShiftIn(std::string& raw, const std::string& rootAttrs, int index, int delta, int newCount) {
    if (raw.find("localSheetId") == std::string::npos && raw.find("activeTab") == std::string::npos &&
        raw.find("firstSheet") == std::string::npos)
        return false;
    std::string doc = "<w xmlns=\"" + std::string(xlsx::kNsMain) + "\" xmlns:r=\"" + xlsx::kNsRelationships + "\"" + rootAttrs +
                      ">" + raw + "</w>";
    auto root = ParseXmlTree(doc, xlsx::kWorkbookPart);
    auto shift = [&](TXmlAttr* a, bool clamp) -> bool {   // false: the reference goes away
        if (!a) return true;
        uint64_t v = 0;
        if (!XLSParseUInt(a->Value, v)) return true;
        long long n = (long long)v;
        if (delta > 0) {
            if (n >= index) n += delta;
        } else if (n == index && !clamp) {
            return false;
        } else if (n > index) {
            n += delta;
        }
        if (clamp && n >= newCount) n = newCount > 0 ? newCount - 1 : 0;
        a->Value = std::to_string(n);
        return true;
    };
    for (auto& c : root->Children) {
        if (c->IsText()) continue;
        if (c->LocalName() == "definedNames") {
            auto& names = c->Children;
            for (auto it = names.begin(); it != names.end();) {
                if (!(*it)->IsText() && !shift((*it)->Attr("localSheetId"), false)) it = names.erase(it);
                else ++it;
            }
        } else if (c->LocalName() == "bookViews") {
            for (auto& v : c->Children) {
                if (v->IsText()) continue;
                shift(v->Attr("activeTab"), true);
                shift(v->Attr("firstSheet"), true);
            }
        }
    }
    std::string out;
    for (const auto& c : root->Children) c->WriteTo(out);
    raw = std::move(out);
    return true;
}
}  // namespace

void TXLSXKeptParts::ShiftSheetIndexes(TXc12WorkbookSettings& settings, int index, int delta, int newCount) {
    if (!settings.Read) return;
    ShiftIn(settings.BeforeSheets, settings.RootAttributes, index, delta, newCount);
    ShiftIn(settings.AfterSheets, settings.RootAttributes, index, delta, newCount);
}

void TXLSXKeptParts::Prune(TXc12Manager& m) {
    if (m.KeptParts.empty()) return;
    std::map<std::string, size_t> byName;   // lower-case name -> index in KeptParts
    for (size_t i = 0; i < m.KeptParts.size(); ++i) byName[LowerCase(m.KeptParts[i].Name)] = i;
    std::set<std::string> reached;
    std::vector<std::string> todo;
    auto reach = [&](const std::string& source, const TXc12Relationship& rel) {
        if (rel.TargetMode == "External") return;
        std::string target = LowerCase(OpcResolveTarget(source, rel.Target));
        if (!target.empty() && reached.insert(target).second) todo.push_back(target);
    };
    for (const auto& r : m.KeptRootRels) reach("", r);
    for (const auto& r : m.KeptWorkbookRels) {
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
            bool listed = false;
            for (const auto& sh : m.Sheets) listed = listed || sh->KeptSheetRelId == r.Id;
            if (!listed) continue;   // a deleted chart sheet: its part goes
        }
        reach(xlsx::kWorkbookPart, r);
    }
    for (const auto& sh : m.Sheets)
        for (const auto& r : sh->KeptRels) reach(xlsx::kFirstSheetPart, r);
    // Onwards through the relationships of the kept parts reached.
    while (!todo.empty()) {
        std::string part = todo.back();
        todo.pop_back();
        auto it = byName.find(LowerCase(OpcRelsPartName(part)));
        if (it == byName.end()) continue;
        const TXc12KeptPart& rels = m.KeptParts[it->second];
        auto own = byName.find(part);
        std::string source = own != byName.end() ? m.KeptParts[own->second].Name : part;
        for (const auto& r : OpcParseRelationships(rels.Data, rels.Name, source)) {
            if (r.External) continue;
            std::string target = LowerCase(r.Target);
            if (reached.insert(target).second) todo.push_back(target);
        }
    }
    // A part nothing refers to any more goes, with its own relationships
    // (and so with its content-type override, which is written per part).
    std::vector<TXc12KeptPart> kept;
    for (auto& p : m.KeptParts) {
        std::string lower = LowerCase(p.Name);
        bool keep = reached.count(lower) > 0;
        bool isRels = lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".rels") == 0;
        if (isRels) {
            std::string source = RelsSource(lower);
            keep = source.empty() || reached.count(source) > 0;
        }
        if (keep) kept.push_back(std::move(p));
    }
    m.KeptParts = std::move(kept);
}

void TXLSXKeptParts::SheetInserted(TXc12Manager& model, std::size_t index) {
    ShiftSheetIndexes(model.Workbook, static_cast<int>(index), 1, static_cast<int>(model.Sheets.size()));
}

void TXLSXKeptParts::SheetDeleted(TXc12Manager& model, std::size_t index) {
    ShiftSheetIndexes(model.Workbook, static_cast<int>(index), -1, static_cast<int>(model.Sheets.size()));
    Prune(model);
}
