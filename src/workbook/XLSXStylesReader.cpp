/*
 * Parses a styles part into the style-sheet model. A handler tracks element depth and notes which
 * second-level list it is inside. From the third level it counts fonts, records each cell format's
 * number-format id in order and collects custom number-format codes by id. Read then keeps the
 * whole XML text for writing back.
 */
#include "workbook/XLSXStylesReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "workbook/XLSTypes.h"
#include "workbook/XmlReader.h"

namespace {

class TStylesHandler : public TXmlHandler {
public:
    TXc12DataStyleSheet& Styles;
    int Depth = 0;
    bool InCellXfs = false;
    bool InNumFmts = false;
    bool InFonts = false;
    // The constructor clears the model first, so reading into a style sheet that held an earlier
    // part starts from nothing.
    explicit TStylesHandler(TXc12DataStyleSheet& s) : Styles(s) {
        Styles.Reset();
        Styles.XfNumFmtIds.clear();
        Styles.FontCount = 0;
    }
    void StartElement(const char* name, const char** attrs) override {
        ++Depth;
        std::string_view local = XmlLocalName(name);
        // Depth 2 is a direct child of the root, so each such element resets all three flags and
        // at most one is true.
        if (Depth == 2) {
            InCellXfs = local == "cellXfs";
            InNumFmts = local == "numFmts";
            InFonts = local == "fonts";
        } else if (Depth == 3 && InFonts && local == "font") {
            ++Styles.FontCount;
        } else if (Depth == 3 && InCellXfs && local == "xf") {
            uint64_t id = 0;
            const char* v = XmlFindAttr(attrs, "numFmtId");
            // A missing or unparsable numFmtId leaves 0, and larger ids are clamped (70000 becomes
            // 65535), so the list keeps exactly one entry per xf.
            if (v) XLSParseUInt(v, id);
            Styles.XfNumFmtIds.push_back(uint16_t(std::min<uint64_t>(id, 0xFFFF)));
        } else if (Depth == 3 && InNumFmts && local == "numFmt") {
            uint64_t id = 0;
            const char* v = XmlFindAttr(attrs, "numFmtId");
            const char* code = XmlFindAttr(attrs, "formatCode");
            // Entries lacking either attribute, or with an id above 65535, are dropped rather than
            // clamped.
            if (v && code && XLSParseUInt(v, id) && id <= 0xFFFF) Styles.NumFmts[uint16_t(id)] = code;
        }
    }
    void EndElement(const char*) override {
        if (Depth == 2) InCellXfs = InNumFmts = InFonts = false;
        --Depth;
    }
};

}  // namespace

TXLSXStylesReader::TXLSXStylesReader(TXc12DataStyleSheet& styles) : FStyles(styles) {}

void TXLSXStylesReader::Read(std::string xml, const std::string& partName, int maxDepth) {
    TStylesHandler h(FStyles);
    TXmlReader reader(h, partName, maxDepth);
    reader.Parse(xml);
    // The list is never left empty: a part with no cellXfs still yields one format with number
    // format 0.
    if (FStyles.XfNumFmtIds.empty()) FStyles.XfNumFmtIds.push_back(0);
    FStyles.ReadXml = std::move(xml);
}
