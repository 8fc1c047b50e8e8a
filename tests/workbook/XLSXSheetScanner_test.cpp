// The sheet data scanner on its own: what it hands over must not depend on
// where the inflater cut the text into chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "workbook/XLSXSheetScanner.h"

namespace {

// Records every event as one line of text.
class TRecorder : public TXLSXSheetScanner::THandler {
public:
    std::vector<std::string> Events;
    // Attributes print as " name=value" in the order the handler receives them, so the expected
    // lines also check that order.
    static std::string Attrs(const std::vector<TXLSXSheetScanner::TAttr>& attrs) {
        std::string s;
        for (const auto& a : attrs) s += " " + std::string(a.Name) + "=" + std::string(a.Value);
        return s;
    }
    void OnRow(const std::vector<TXLSXSheetScanner::TAttr>& attrs) override { Events.push_back("row" + Attrs(attrs)); }
    // The parts of a cell print in a fixed order, v then f then is, whatever their order in the
    // XML: the "formula" case writes f before v yet expects "v[4] f ...".
    void OnCell(const TXLSXSheetScanner::TCell& c) override {
        std::string s = "c" + Attrs(c.Attrs);
        if (c.HasV) s += " v[" + std::string(c.V) + "]";
        if (c.HasF) s += " f" + Attrs(c.FAttrs) + "[" + std::string(c.F) + "]";
        // An is holding a single t arrives as decoded text; anything richer arrives as the raw XML
        // of the whole is element.
        if (c.HasIs) s += c.IsPlain ? " is[" + std::string(c.IsText) + "]" : " isxml[" + std::string(c.IsXml) + "]";
        Events.push_back(s);
    }
    void OnUnknown(std::string_view name) override { Events.push_back("unknown " + std::string(name)); }
    void OnString(bool plain, std::string_view s) override {
        Events.push_back((plain ? "si[" : "sixml[") + std::string(s) + "]");
    }
};

struct TResult {
    std::vector<std::string> Events;
    std::string Rest;
    std::string Error;
};

// Feeds text in pieces of chunk bytes (0: all at once).
TResult Scan(const std::string& text, size_t chunk, TXLSXSheetScanner::TMode mode = TXLSXSheetScanner::TMode::SheetData,
             size_t maxUnit = TXLSXSheetScanner::DefaultMaxUnit) {
    TRecorder rec;
    TResult r;
    try {
        // The part name must appear in every error message; 2 is the number given to the first
        // line fed, and 16 is the nesting limit named in the "nested too deep" error.
        TXLSXSheetScanner s(rec, "xl/worksheets/sheet1.xml", 2, 16, maxUnit, mode);
        // With chunk 0, a single piece covers the whole text.
        if (chunk == 0) chunk = text.size() + 1;
        for (size_t i = 0; i < text.size(); i += chunk) s.Feed(text.data() + i, std::min(chunk, text.size() - i));
        // Finish ends the input, so text that never closes sheetData fails by this point at the
        // latest, as the "no end" case expects.
        s.Finish();
        // Rest is what follows the sheetData end tag, left unread for the caller.
        r.Rest = std::string(s.Rest());
    } catch (const Exception& e) {
        r.Error = e.what();
    }
    // Events are copied after the try block, so a failed scan still reports the events that came
    // before the error.
    r.Events = rec.Events;
    return r;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

struct TCase {
    const char* Name;
    std::string Xml;        // contents of sheetData, its end tag and what follows
    std::string Expected;   // events, one a line
};

}  // namespace

TEST(XLSXSheetScanner, SameEventsWhereverTheChunksEnd) {
    // In "attribute normalisation" the tab becomes a space but the &#10; reference keeps its
    // newline, which is why that expected event spans two lines; in "line ends in text", CR LF and
    // a lone CR both become LF.
    const TCase cases[] = {
        {"cells", "<row r=\"1\" spans=\"1:2\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"3\"><v>1.5</v></c></row>",
         "row r=1 spans=1:2\nc r=A1 t=s v[0]\nc r=B1 s=3 v[1.5]\n"},
        {"white space and CR", "\r\n<row r=\"2\" >\r<c r=\"A2\" >\r<v>7</v>\r</c>\r</row>\r",
         "row r=2\nc r=A2 v[7]\n"},
        {"entities", "<row><c r=\"A&#49;\" t=\"str\"><v>a&lt;b&amp;&#65;&#x42;&quot;&apos;&gt;</v></c></row>",
         "row\nc r=A1 t=str v[a<b&AB\"'>]\n"},
        {"attribute normalisation", "<row><c r='A1' t=\"str\" foo=\"a\tb&#10;c\"><v>x</v></c></row>",
         "row\nc r=A1 t=str foo=a b\nc v[x]\n"},
        {"line ends in text", "<row><c t=\"str\"><v>a\r\nb\rc\nd</v></c></row>", "row\nc t=str v[a\nb\nc\nd]\n"},
        {"no references", "<row><c><v>1</v></c><c><v>2</v></c></row><row><c/></row>", "row\nc v[1]\nc v[2]\nrow\nc\n"},
        {"empty cells and rows", "<row r=\"1\"/><row r=\"2\"><c r=\"A2\" s=\"4\"/><c r=\"B2\"></c><c r=\"C2\"><v/></c></row>",
         "row r=1\nrow r=2\nc r=A2 s=4\nc r=B2\nc r=C2 v[]\n"},
        {"inline string", "<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> x&amp;y </t></is></c></row>",
         "row\nc t=inlineStr is[ x&y ]\n"},
        {"rich inline string",
         "<row><c t=\"inlineStr\"><is><r><rPr><b/></rPr><t>a</t></r><r><t>b</t></r></is></c></row>",
         "row\nc t=inlineStr isxml[<is><r><rPr><b/></rPr><t>a</t></r><r><t>b</t></r></is>]\n"},
        {"formula", "<row><c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1*2&gt;1</f><v>4</v></c><c><f t=\"shared\" si=\"0\"/></c></row>",
         "row\nc r=A1 v[4] f t=shared ref=A1:A3 si=0[B1*2>1]\nc f t=shared si=0[]\n"},
        {"CDATA, comments, instructions",
         "<!-- before --><row><?pi x?><c t=\"str\"><v><![CDATA[1<2&]]>3<!-- in --></v></c></row>",
         "row\nc t=str v[1<2&3]\n"},
        {"prefixes", "<x:row r=\"1\"><x:c r=\"A1\"><x:v>5</x:v></x:c></x:row>", "row r=1\nc r=A1 v[5]\n"},
        {"unknown elements", "<foo a=\"1\"><bar>t</bar></foo><row><c><v>1</v><extLst><ext/></extLst></c><x:y/></row>",
         "unknown foo\nrow\nc v[1]\nunknown extLst\nunknown x:y\n"},
        {"multi-byte text", "<row><c t=\"str\"><v>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80</v></c></row>",
         "row\nc t=str v[\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80]\n"},
    };
    for (const auto& c : cases) {
        // The end tag and a tail are appended, so each case also checks that scanning stops at the
        // end of sheetData and leaves the rest untouched.
        std::string text = c.Xml + "</sheetData><tail/>";
        TResult whole = Scan(text, 0);
        EXPECT_EQ(whole.Error, "") << c.Name;
        EXPECT_EQ(Join(whole.Events), c.Expected) << c.Name;
        EXPECT_EQ(whole.Rest, "</sheetData><tail/>") << c.Name;
        // Every cut: one byte at a time, and the whole text in two at each place.
        TResult bytes = Scan(text, 1);
        EXPECT_EQ(Join(bytes.Events), c.Expected) << c.Name << " (bytes)";
        EXPECT_EQ(bytes.Rest, "</sheetData><tail/>") << c.Name << " (bytes)";
        // Finish is not called here: the end tag alone must set Done, wherever the cut falls,
        // including inside a tag, an entity or a multi-byte character.
        for (size_t cut = 1; cut < text.size(); ++cut) {
            TRecorder rec;
            // Only the part name and the first line number are given; the other settings keep
            // their defaults.
            TXLSXSheetScanner s(rec, "p", 2);
            s.Feed(text.data(), cut);
            s.Feed(text.data() + cut, text.size() - cut);
            ASSERT_TRUE(s.Done()) << c.Name << " cut " << cut;
            EXPECT_EQ(Join(rec.Events), c.Expected) << c.Name << " cut " << cut;
            std::string rest(s.Rest());
            EXPECT_EQ(rest, "</sheetData><tail/>") << c.Name << " cut " << cut;
        }
    }
}

TEST(XLSXSheetScanner, BrokenTextEndsInAClearError) {
    const struct {
        const char* Name;
        std::string Xml;
        const char* Error;
    } cases[] = {
        {"mismatched end", "<row><c><v>1</w></c></row>", "mismatched tag"},
        {"row ends as cell", "<row><c><v>1</v></row>", "mismatched tag"},
        {"duplicate attribute", "<row><c r=\"A1\" r=\"B1\"/></row>", "duplicate attribute"},
        {"unknown entity", "<row><c><v>&bogus;</v></c></row>", "not well-formed"},
        {"control character", std::string("<row><c><v>\x01</v></c></row>"), "not well-formed"},
        {"bad UTF-8", "<row><c t=\"str\"><v>\xFF</v></c></row>", "not well-formed"},
        {"overlong UTF-8", "<row><c t=\"str\"><v>\xC0\xAF</v></c></row>", "not well-formed"},
        {"surrogate reference", "<row><c t=\"str\"><v>&#xD800;</v></c></row>", "not well-formed"},
        {"unquoted attribute", "<row><c r=A1/></row>", "not well-formed"},
        {"lt in attribute", "<row><c r=\"<\"/></row>", "not well-formed"},
        {"deep nesting", "<row><c>" + std::string(40, '<') + "</c></row>", "not well-formed"},
        {"nested too deep", "<row><c><x>" + [] { std::string s; for (int i = 0; i < 20; ++i) s += "<a>"; for (int i = 0; i < 20; ++i) s += "</a>"; return s; }() + "</x></c></row>",
         "nested deeper than 16 levels"},
        {"no end", "<row><c><v>1</v></c></row>", "no element found"},
    };
    for (const auto& c : cases) {
        std::string text = c.Xml;
        // Every case but "no end" gets its end tag, so only that case depends on the input running
        // out.
        if (std::string(c.Name) != "no end") text += "</sheetData>";
        // Fed whole, byte by byte and in pieces of five, the error must be of the same kind each
        // time and must name the part.
        for (size_t chunk : {size_t(0), size_t(1), size_t(5)}) {
            TResult r = Scan(text, chunk);
            EXPECT_NE(r.Error.find(c.Error), std::string::npos) << c.Name << " chunk " << chunk << ": " << r.Error;
            EXPECT_NE(r.Error.find("xl/worksheets/sheet1.xml"), std::string::npos) << r.Error;
        }
    }
    // A row tag or cell larger than the bound is refused, never buffered on and on.
    std::string huge = "<row><c t=\"str\"><v>" + std::string(5000, 'x') + "</v></c></row></sheetData>";
    TResult r = Scan(huge, 100, TXLSXSheetScanner::TMode::SheetData, 1024);
    EXPECT_NE(r.Error.find("larger than 1024 bytes"), std::string::npos) << r.Error;
    EXPECT_EQ(Scan(huge, 100).Error, "");
}

// An si holding only a t gives plain text, an empty or self-closed si gives empty text, and one
// with runs or phonetic parts gives its raw XML; the count element is reported as unknown.
TEST(XLSXSheetScanner, SharedStringItems) {
    std::string text = "<si><t>a&amp;b</t></si>\r\n<si><t xml:space=\"preserve\"> c </t></si><si/><si></si>"
                       "<si><r><t>d</t></r><rPh sb=\"0\" eb=\"1\"><t>e</t></rPh></si><count/></sst>";
    const std::string expected =
        "si[a&b]\nsi[ c ]\nsi[]\nsi[]\nsixml[<si><r><t>d</t></r><rPh sb=\"0\" eb=\"1\"><t>e</t></rPh></si>]\nunknown count\n";
    for (size_t chunk : {size_t(0), size_t(1), size_t(3), size_t(17)}) {
        TResult r = Scan(text, chunk, TXLSXSheetScanner::TMode::SharedStrings);
        EXPECT_EQ(r.Error, "");
        EXPECT_EQ(Join(r.Events), expected) << chunk;
        // Rest begins at the sst end tag, which is where the scanner stops in this mode.
        EXPECT_EQ(r.Rest, "</sst>");
    }
}

TEST(XLSXSheetScanner, CountsLinesLikeXml) {
    // "\r\n", "\r" and "\n" are one line break each, also where a chunk splits a pair.
    std::string text = "\r\n\r\n" + std::string(40, ' ') + "\n\r\r\n<row/>" + std::string(33, '\r') + "\n" +
                       std::string(20, ' ') + "\r\n</sheetData>";
    // Feeding byte by byte splits every CR LF pair; the other sizes put the cuts at other places.
    for (size_t chunk : {size_t(1), size_t(7), size_t(16), size_t(17), text.size()}) {
        TRecorder rec;
        TXLSXSheetScanner s(rec, "p", 5);
        for (size_t i = 0; i < text.size(); i += chunk) s.Feed(text.data() + i, std::min(chunk, text.size() - i));
        // The line breaks are 2 in the leading CR LF pairs, 3 in "\n\r\r\n", 33 in the run of CRs
        // ending in LF (its last CR pairs with that LF) and 1 before the end tag.
        EXPECT_EQ(s.LinesScanned(), 2 + 3 + 33 + 1) << chunk;
        // Line is the first line number, 5, plus the 39 breaks.
        EXPECT_EQ(s.Line(), 5 + 39) << chunk;
    }
}
