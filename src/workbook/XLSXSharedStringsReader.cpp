#include "workbook/XLSXSharedStringsReader.h"

#include <algorithm>
#include <chrono>

#include "base/Exception.h"
#include "platform/WorkPulse.h"
#include "workbook/XLSReadXLSX.h"
#include "workbook/XLSTypes.h"
#include "workbook/XLSXNames.h"
#include "workbook/XLSXSheetScanner.h"
#include "workbook/XLSXSheetStream.h"
#include "workbook/XmlReader.h"

namespace {

// Plain text of a rich string: the t elements of its runs (phonetic runs left out).
void CollectRunText(const TXmlNode& node, std::string& out, bool top) {
    for (const auto& c : node.Children) {
        if (c->IsText()) continue;
        std::string_view n = c->LocalName();
        if (n == "t") {
            for (const auto& t : c->Children)
                if (t->IsText()) out += t->Text;
        } else if (n == "r") {
            CollectRunText(*c, out, false);
        }
    }
}

// Inner XML of a captured si/is element; the element's own namespace
// declarations go onto each child so that the children stand alone.
std::string InnerXml(const TXmlNode& node) {
    std::string out;
    std::vector<TXmlAttr> decls;
    for (const auto& a : node.Attrs)
        if (a.Name == "xmlns" || a.Name.rfind("xmlns:", 0) == 0) decls.push_back(a);
    for (const auto& c : node.Children) {
        if (c->IsText() || decls.empty()) {
            c->WriteTo(out);
            continue;
        }
        auto copy = c->Clone();
        for (const auto& d : decls) {
            bool has = std::any_of(copy->Attrs.begin(), copy->Attrs.end(), [&](const TXmlAttr& a) { return a.Name == d.Name; });
            if (!has) copy->Attrs.insert(copy->Attrs.begin(), d);
        }
        copy->WriteTo(out);
    }
    return out;
}

// Puts a captured si or is element into the table; returns its slot.
uint32_t AddCapturedString(TXc12DataSST& sst, const TXmlNode& node) {
    int tCount = 0, other = 0;
    for (const auto& c : node.Children) {
        if (c->IsText()) continue;
        if (c->LocalName() == "t" && c->Children.size() <= 1) ++tCount;
        else ++other;
    }
    std::string plain;
    CollectRunText(node, plain, true);
    plain = XLSXDecodeText(plain);
    if (tCount == 1 && other == 0) return sst.AddLoaded(plain);
    return sst.AddLoadedRich(plain, InnerXml(node));
}

// An element kept as raw XML by the scanner, made a tree (no namespace
// processing: prefixes stay as written). scope: declarations in force
// where it stood, repeated on its root (the default SpreadsheetML one is not).
std::unique_ptr<TXmlNode> ParseRawElement(std::string_view xml, const std::string& part,
                                          const std::vector<std::pair<std::string, std::string>>* scope) {
    auto node = ParseXmlTree(xml, part, 64, false);
    if (scope) {
        for (const auto& d : *scope) {
            if (d.first.empty() && d.second == xlsx::kNsMain) continue;
            std::string name = d.first.empty() ? "xmlns" : "xmlns:" + d.first;
            bool has = std::any_of(node->Attrs.begin(), node->Attrs.end(), [&](const TXmlAttr& a) { return a.Name == name; });
            if (!has) node->Attrs.insert(node->Attrs.begin(), {name, d.second, false});
        }
    }
    return node;
}

// The si elements go to the scanner, the root to Expat.
class TSSTHandler : public TXmlHandler, public TXLSXSheetScanner::THandler {
public:
    TXLSReadXLSX& Owner;
    TXc12DataSST& SST;
    TXmlReader* Reader = nullptr;
    TXLSXSheetScanner* Scanner = nullptr;
    int Depth = 0;
    bool InTarget = false;   // inside the root: its contents go to the scanner

    TSSTHandler(TXLSReadXLSX& owner, TXc12DataSST& sst) : Owner(owner), SST(sst) {}

    void StartElement(const char*, const char**) override {
        if (++Depth == 1) InTarget = true;
    }
    void EndElement(const char*) override {
        if (Depth-- == 1) InTarget = false;
    }
    void OnRow(const std::vector<TXLSXSheetScanner::TAttr>&) override {}
    void OnCell(const TXLSXSheetScanner::TCell&) override {}
    std::set<std::string>* Reported = nullptr;
    void OnUnknown(std::string_view name) override { Owner.Unknown(Scanner->Line(), true, std::string(name), *Reported); }
    void OnString(bool plain, std::string_view s) override {
        if (plain) {
            if (s.find("_x") == std::string_view::npos) SST.AddLoaded(s);   // nothing escaped: no copy
            else SST.AddLoaded(XLSXDecodeText(std::string(s)));
            return;
        }
        TXLSXSharedStringsReader::AddCaptured(SST, s, Reader->PartName(), &Reader->Namespaces());
    }
};

}  // namespace

TXLSXSharedStringsReader::TXLSXSharedStringsReader(TXLSReadXLSX& owner, TXc12DataSST& sst) : FOwner(owner), FSST(sst) {}

TXLSXSharedStringsReader::~TXLSXSharedStringsReader() {
    FCancel = true;
    if (FThread.joinable()) FThread.join();
}

std::uint32_t TXLSXSharedStringsReader::AddCaptured(TXc12DataSST& sst, std::string_view xml, const std::string& partName,
                                                    const std::vector<std::pair<std::string, std::string>>* scope) {
    auto node = ParseRawElement(xml, partName, scope);
    return AddCapturedString(sst, *node);
}

void TXLSXSharedStringsReader::ReadPart(TZipReader& zip, const TZipEntry& entry, const std::string& name, int maxDepth) {
    TSSTHandler h(FOwner, FSST);
    h.Reported = &FReported;
    TXmlReader reader(h, name, maxDepth, false);
    h.Reader = &reader;
    TXLSXSheetStream stream(reader, h, h.InTarget, h.Scanner, "sst", TXLSXSheetScanner::TMode::SharedStrings, maxDepth);
    bool first = true;
    zip.Read(entry, [&](const char* p, size_t n) {
        // The string scanner reads UTF-8 only: a UTF-16 part would give no strings and
        // every cell an index out of range.
        if (first && n >= 2) {
            first = false;
            auto b = [&](size_t i) { return static_cast<unsigned char>(p[i]); };
            bool utf16 = (b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF) ||
                         (n >= 4 && ((b(0) == '<' && b(1) == 0 && b(2) == '?' && b(3) == 0) ||
                                     (b(0) == 0 && b(1) == '<' && b(2) == 0 && b(3) == '?')));
            if (utf16)
                throw Exception("The shared strings part \"" + name +
                                "\" is UTF-16 text, which can not be read: save the workbook again in a spreadsheet program.");
        }
        if (FCancel.load(std::memory_order_relaxed)) throw Exception("The shared strings were not read to the end");
        stream.Feed(p, n);
    });
    stream.Finish();
}

void TXLSXSharedStringsReader::Start(TZipReader& zip, const TZipEntry& entry, const std::string& name, int maxDepth) {
    FReported.clear();
    // No entry is shorter than "<si/>": a bound for the indexes cells may hold meanwhile.
    FBound = entry.UncompressedSize / 5 + 1;
    if (entry.UncompressedSize < (1u << 20) || std::thread::hardware_concurrency() < 2) {
        ReadPart(zip, entry, name, maxDepth);
        FLoaded = FSST.Count();
        return;
    }
    FDone = false;
    FThread = std::thread([this, &zip, &entry, name, maxDepth] {
        try {
            ReadPart(zip, entry, name, maxDepth);
        } catch (...) {
            FError = std::current_exception();
        }
        FDone = true;
    });
}

void TXLSXSharedStringsReader::Wait() {
    if (!FThread.joinable()) return;
    // A window waiting here keeps handling its events (and may stop the reading).
    if (HasWorkPulse())
        while (!FDone) {
            WorkPulse();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    FThread.join();
    std::exception_ptr error = FError;
    FError = nullptr;
    if (error) std::rethrow_exception(error);
    FLoaded = FSST.Count();
}
