// The built-in empty .xls workbook: the records of a new Excel 97 workbook with
// one sheet "Sheet1" and the two property-set streams, made here rather than
// shipped as a sample file. Every new .xls starts from it.
#include <string>
#include <vector>

#include "workbook/BIFF5.h"
#include "workbook/BIFFRecords.h"

using namespace biff;

namespace {

// A record body made of one 16-bit value, used by the many records below whose whole content is a
// single field.
std::string D16(std::uint32_t v) {
    std::string s;
    Put16(s, v);
    return s;
}

// Body of a BOF record, 16 bytes: a fixed version word, the substream type passed in, then four
// fixed fields; WorkbookStream writes one for the globals and one for the sheet.
std::string Bof(std::uint16_t type) {
    std::string s;
    Put16(s, 0x0600);
    Put16(s, type);
    Put16(s, 0x10D3);
    Put16(s, 0x07CC);
    Put32(s, 0x000000C1);
    Put32(s, 6);
    return s;
}

// The one default font, Arial at 200 twips (10 points) and normal weight; all four FONT records of
// PutStyleRecords carry this same body.
std::string Font() {
    std::string s;
    Put16(s, 200);     // height in twips
    Put16(s, 0);       // no italic, no strike-out
    Put16(s, 0x7FFF);  // automatic colour
    Put16(s, 400);     // normal weight
    Put16(s, 0);       // no escapement
    Put8(s, 0);        // no underline
    Put8(s, 0);        // family
    Put8(s, 0);        // character set
    Put8(s, 0);
    // 5 is the character count of "Arial" and the next byte flags the name as 16-bit characters;
    // both must change together with the name.
    Put8(s, 5);
    Put8(s, 1);
    PutUtf16(s, u"Arial");
    return s;
}

// A number format record: the format id, then the format code as a Unicode string with a 16-bit
// length.
std::string Format(std::uint16_t id, const char* code) {
    std::string s;
    Put16(s, id);
    PutUnicodeString16(s, code);
    return s;
}

// XF: font, number format, style flags/parent, which attributes it uses.
std::string Xf(std::uint16_t font, std::uint16_t fmt, std::uint16_t type, std::uint8_t used) {
    std::string s;
    Put16(s, font);
    Put16(s, fmt);
    Put16(s, type);
    Put8(s, 0x20);  // bottom aligned
    Put8(s, 0);     // no rotation
    Put8(s, 0);
    // used holds the attribute-group flags: 0x00 for XF 0 and the cell XF 15, 0xF4 for the other
    // style XFs and 0xF8 for XFs 16 to 20.
    Put8(s, used);
    Put32(s, 0);    // no borders
    Put32(s, 0);
    Put16(s, 0x20C0);  // pattern colours 64 / 65 (automatic)
    return s;
}

std::string Style(std::uint16_t xf, std::uint8_t builtIn) {
    std::string s;
    // Bit 15 marks a built-in style, so the built-in id and the level byte 0xFF follow in place of
    // a name.
    Put16(s, 0x8000 | xf);
    Put8(s, builtIn);
    Put8(s, 0xFF);
    return s;
}

// The fonts, number formats, cell formats and styles of the empty workbook.
void PutStyleRecords(std::string& o) {
    // The order fonts, formats, XFs, styles is kept because STYLE records name XFs by their
    // position in the list of XF records written here.
    auto rec = [&](std::uint16_t id, const std::string& data) { PutRecord(o, id, data); };
    for (int i = 0; i < 4; ++i) rec(FONT, Font());
    rec(FORMAT, Format(5, "#,##0\\ \"kr\";\\-#,##0\\ \"kr\""));
    rec(FORMAT, Format(6, "#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\""));
    rec(FORMAT, Format(7, "#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\""));
    rec(FORMAT, Format(8, "#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\""));
    rec(FORMAT, Format(42, "_-* #,##0\\ \"kr\"_-;\\-* #,##0\\ \"kr\"_-;_-* \"-\"\\ \"kr\"_-;_-@_-"));
    rec(FORMAT, Format(41, "_-* #,##0\\ _k_r_-;\\-* #,##0\\ _k_r_-;_-* \"-\"\\ _k_r_-;_-@_-"));
    rec(FORMAT, Format(44, "_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"??\\ \"kr\"_-;_-@_-"));
    rec(FORMAT, Format(43, "_-* #,##0.00\\ _k_r_-;\\-* #,##0.00\\ _k_r_-;_-* \"-\"??\\ _k_r_-;_-@_-"));
    // 15 style formats, the default cell format 15, the styles of the built-in number styles.
    rec(XF, Xf(0, 0, 0xFFF5, 0x00));
    // XFs 1 to 4 use fonts 1, 1, 2, 2; together with XF 0 and the ten XFs of the next loop they
    // make the 15 style XFs, 0 to 14.
    for (std::uint16_t font : {1, 1, 2, 2}) rec(XF, Xf(font, 0, 0xFFF5, 0xF4));
    for (int i = 5; i < 15; ++i) rec(XF, Xf(0, 0, 0xFFF5, 0xF4));
    // XF 15 is the only one of type 0x0001 rather than 0xFFF5, the default cell format whose
    // parent is style XF 0.
    rec(XF, Xf(0, 0, 0x0001, 0x00));
    // XFs 16 to 20 carry formats 43, 41, 44, 42 and 9 with font 1; the STYLE records below bind
    // them by index.
    for (std::uint16_t fmt : {43, 41, 44, 42, 9}) rec(XF, Xf(1, fmt, 0xFFF5, 0xF8));
    // Built-in ids 3, 6, 4, 7, 0 and 5 go to XFs 16, 17, 18, 19, 0 and 20; id 0 on XF 0 is the
    // Normal style.
    rec(STYLE, Style(16, 3));
    rec(STYLE, Style(17, 6));
    rec(STYLE, Style(18, 4));
    rec(STYLE, Style(19, 7));
    rec(STYLE, Style(0, 0));
    rec(STYLE, Style(20, 5));
}

std::string WorkbookStream() {
    std::string o;
    auto rec = [&](std::uint16_t id, const std::string& data) { PutRecord(o, id, data); };
    // The globals substream runs from this BOF to the first EOF_, and the sheet substream follows
    // directly after it.
    rec(BOF, Bof(0x0005));
    rec(INTERFACEHDR, D16(1200));
    rec(MMS, D16(0));
    rec(INTERFACEEND, {});
    std::string wa;
    Put16(wa, 0);
    Put8(wa, 1);
    // An empty user name (length 0, flag 1 for 16-bit characters), padded with spaces to 112
    // bytes, the fixed size of this record.
    wa.resize(112, ' ');
    rec(WRITEACCESS, wa);
    rec(CODEPAGE, D16(1200));
    rec(DSF, D16(0));
    rec(TABID, D16(1));
    rec(FNGROUPCOUNT, D16(14));
    rec(WINDOWPROTECT, D16(0));
    rec(PROTECT, D16(0));
    rec(PASSWORD, D16(0));
    rec(PROT4REV, D16(0));
    rec(PROT4REVPASS, D16(0));
    std::string w1;
    for (std::uint32_t v : {100u, 100u, 10000u, 7000u, 0x38u, 0u, 0u, 1u, 600u}) Put16(w1, v);
    rec(WINDOW1, w1);
    rec(BACKUP, D16(0));
    rec(HIDEOBJ, D16(0));
    rec(DATEMODE, D16(0));
    rec(PRECISION, D16(1));
    rec(REFRESHALL, D16(0));
    rec(BOOKBOOL, D16(0));
    PutStyleRecords(o);
    rec(USESELFS, D16(1));
    // Position of the stream-offset field of BOUNDSHEET: the current end plus the 4-byte record
    // header written before the body. The field is written as 0 and patched once the sheet's
    // offset is known.
    std::size_t boundSheet = o.size() + 4;
    std::string bs;
    Put32(bs, 0);
    Put8(bs, 0);
    Put8(bs, 0);
    // 6 is the character count of "Sheet1", followed by the 16-bit-character flag; both must
    // change together with the sheet name.
    Put8(bs, 6);
    Put8(bs, 1);
    PutUtf16(bs, u"Sheet1");
    rec(BOUNDSHEET, bs);
    std::string country;
    Put16(country, 1);
    Put16(country, 46);
    rec(COUNTRY, country);
    // An empty shared-string table, with the total and unique string counts both 0.
    rec(SST, std::string(8, '\0'));
    rec(EXTSST, D16(8));
    rec(EOF_, {});

    // The sheet's BOF starts at the current end, so that end is the offset BOUNDSHEET needs; this
    // has to run after the globals EOF_ and before the sheet BOF is appended.
    Patch32(o, boundSheet, static_cast<std::uint32_t>(o.size()));
    rec(BOF, Bof(0x0010));
    rec(INDEX, std::string(16, '\0'));
    rec(CALCMODE, D16(1));
    rec(CALCCOUNT, D16(100));
    rec(REFMODE, D16(1));
    rec(ITERATION, D16(0));
    std::string delta;
    PutF64(delta, 0.001);
    rec(DELTA, delta);
    rec(SAVERECALC, D16(1));
    rec(PRINTHEADERS, D16(0));
    rec(PRINTGRIDLINES, D16(0));
    rec(GRIDSET, D16(1));
    rec(GUTS, std::string(8, '\0'));
    std::string drh;
    Put16(drh, 0);
    Put16(drh, 255);
    rec(DEFAULTROWHEIGHT, drh);
    rec(WSBOOL, D16(0x04C1));
    rec(HEADER, {});
    rec(FOOTER, {});
    rec(HCENTER, D16(0));
    rec(VCENTER, D16(0));
    std::string setup;
    for (std::uint32_t v : {0u, 100u, 1u, 1u, 1u, 0x0001u, 600u, 600u}) Put16(setup, v);
    PutF64(setup, 0.3);
    PutF64(setup, 0.3);
    Put16(setup, 1);
    rec(SETUP, setup);
    rec(DEFCOLWIDTH, D16(8));
    // All-zero dimensions, which describe a sheet with no cells.
    rec(DIMENSIONS, std::string(14, '\0'));
    std::string w2;
    Put16(w2, 0x06B6);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 64);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 0);
    rec(WINDOW2, w2);
    std::string sel;
    Put8(sel, 3);
    for (std::uint32_t v : {0u, 0u, 0u, 1u, 0u, 0u}) Put16(sel, v);
    Put8(sel, 0);
    Put8(sel, 0);
    rec(SELECTION, sel);
    rec(EOF_, {});
    // Pads with zero bytes to 4096, the compound file's cutoff below which a stream would be
    // stored in the mini stream.
    o.resize(4096, '\0');
    return o;
}

// A property-set stream with one section ([MS-OLEPS]); properties are id and
// already encoded value (type + data, padded to 4 bytes), code page 1252.
std::string PropertySet(const unsigned char (&fmtid)[16], const std::vector<std::pair<std::uint32_t, std::string>>& props) {
    std::string s;
    // 0xFFFE is the byte-order mark and the 16 zero bytes are the class id; one section follows,
    // named by fmtid, whose data starts at 0x30 = 2+2+4+16+4+16+4, right after this header.
    Put16(s, 0xFFFE);
    Put16(s, 0);
    Put32(s, 0x00020006);  // written on Windows NT, version 6.2
    s.append(16, '\0');
    Put32(s, 1);
    s.append(reinterpret_cast<const char*>(fmtid), 16);
    Put32(s, 0x30);
    std::string section;
    std::string values;
    // The section opens with its size and property count (8 bytes), then an id/offset pair per
    // property, with offsets counted from the section start; with four properties headerSize is
    // 40, so the first value sits at 40.
    std::uint32_t headerSize = 8 + 8 * static_cast<std::uint32_t>(props.size());
    std::string index;
    for (const auto& [id, value] : props) {
        Put32(index, id);
        Put32(index, headerSize + static_cast<std::uint32_t>(values.size()));
        values += value;
    }
    // Section size is the header plus the values; each value is already padded to 4 bytes, so
    // every offset stays 4-aligned.
    Put32(section, headerSize + static_cast<std::uint32_t>(values.size()));
    Put32(section, static_cast<std::uint32_t>(props.size()));
    section += index;
    section += values;
    s += section;
    // Same 4096-byte padding as the workbook stream, for the same mini-stream cutoff.
    s.resize(4096, '\0');
    return s;
}

std::string Lpstr(const std::string& text, bool typed = true) {
    std::string s;
    // A code-page string: an optional type 0x001E, the length counting the terminating NUL, then
    // the bytes and NUL padded to 4. Lpstr("Sheet1", false) is 4 + 7 = 11 bytes, padded to 12;
    // vector elements go untyped because the vector's type covers them.
    if (typed) Put32(s, 0x001E);
    Put32(s, static_cast<std::uint32_t>(text.size() + 1));
    s += text;
    s.push_back('\0');
    while (s.size() % 4) s.push_back('\0');
    return s;
}

std::string I2(std::uint16_t v) {
    std::string s;
    // A 16-bit integer property, padded with two zero bytes to a multiple of 4.
    Put32(s, 0x0002);
    Put16(s, v);
    Put16(s, 0);
    return s;
}

std::string I4(std::uint32_t v) {
    std::string s;
    Put32(s, 0x0003);
    Put32(s, v);
    return s;
}

std::string Bool(bool v) {
    std::string s;
    Put32(s, 0x000B);
    // A true boolean is stored as 0xFFFF, not 1, then padded with two zero bytes.
    Put16(s, v ? 0xFFFF : 0);
    Put16(s, 0);
    return s;
}

std::string BuildTemplate() {
    static const unsigned char kSummary[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                               0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    static const unsigned char kDocSummary[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                  0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
    // The root storage holds three streams: the workbook records and the two property sets, each
    // one padded to 4096 bytes.
    TCompoundEntry root;
    root.IsStorage = true;
    TCompoundEntry wb;
    wb.Name = "Workbook";
    wb.Data = WorkbookStream();
    root.Children.push_back(std::move(wb));

    // Author and last author blank; this program is the application.
    TCompoundEntry si;
    // The leading \005 byte is part of the standard property-set stream name.
    si.Name = "\005SummaryInformation";
    si.Data = PropertySet(kSummary, {{1, I2(1252)}, {4, Lpstr("")}, {8, Lpstr("")}, {0x12, Lpstr("Sheetmere")}});
    root.Children.push_back(std::move(si));

    // The parts list: one worksheet "Sheet1". No company.
    std::string headings;
    // Headings come in pairs of a heading text and the number of parts it covers, here one
    // worksheet; the count 2 is the two variants of that pair.
    Put32(headings, 0x100C);  // vector of variants
    Put32(headings, 2);
    headings += Lpstr("Worksheets");
    headings += I4(1);
    std::string parts;
    // One untyped string per part, matching the count of 1 under the "Worksheets" heading.
    Put32(parts, 0x101E);  // vector of strings
    Put32(parts, 1);
    parts += Lpstr("Sheet1", false);
    TCompoundEntry dsi;
    dsi.Name = "\005DocumentSummaryInformation";
    dsi.Data = PropertySet(kDocSummary, {{1, I2(1252)}, {0x0B, Bool(false)}, {0x0C, headings}, {0x0D, parts},
                                         {0x10, Bool(false)}, {0x13, Bool(false)}, {0x16, Bool(false)}});
    root.Children.push_back(std::move(dsi));
    return WriteCompoundFile(root);
}

}  // namespace

const std::string& XLSEmptyTemplate() {
    // Built on the first call only; a function-local static is initialized once even with
    // concurrent callers, and every caller gets the same bytes.
    static const std::string bytes = BuildTemplate();
    return bytes;
}
