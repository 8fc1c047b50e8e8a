// The .xls format: the writer checked by independent readers (xlrd, gnumeric's
// ssconvert, LibreOffice) and by byte checks of what a reader would not see;
// the reader on our own files, on files LibreOffice made, and on bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>

#include "base/Exception.h"
#include "support/TestSupport.h"
#include "workbook/BIFF5.h"
#include "workbook/BIFFRecords.h"
#include "workbook/CompoundFile.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSNumberFormat.h"
#include "workbook/XLSWriteII.h"

using namespace testsupport;

namespace {

// Pos is the offset of the record's four-byte header in the stream, used to patch fields in place.
struct TRecord {
    std::uint16_t Id;
    std::string Data;
    std::size_t Pos;
};

// Every record of a stream from pos until (and with) the first EOF.
std::vector<TRecord> Records(const std::string& s, std::size_t pos = 0, bool untilEof = true) {
    std::vector<TRecord> out;
    // Each record is a 16-bit id and a 16-bit length, both little-endian, followed by its data;
    // the loop stops when fewer than four bytes remain.
    while (pos + 4 <= s.size()) {
        auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + pos);
        // substr clamps a length that runs past the stream, so such a record comes back short and
        // the next position lies past the end, which ends the loop.
        TRecord r{biff::U16(p), s.substr(pos + 4, biff::U16(p + 2)), pos};
        out.push_back(r);
        pos += 4 + r.Data.size();
        // With untilEof false, every record up to the end is taken, as for an SST written on its
        // own.
        if (untilEof && r.Id == biff::EOF_) break;
    }
    return out;
}

std::string WorkbookStream(const std::string& file) {
    TCompoundEntry root = ReadCompoundFile(ReadFile(file));
    const TCompoundEntry* wb = root.Find("Workbook");
    // A file without a Workbook entry yields an empty stream, and so no records.
    return wb ? wb->Data : std::string();
}

// The records of the n-th sheet (by its BOUNDSHEET position).
std::vector<TRecord> SheetRecords(const std::string& stream, int n) {
    int k = 0;
    for (const auto& r : Records(stream))
        if (r.Id == biff::BOUNDSHEET && k++ == n)
            return Records(stream, biff::U32(reinterpret_cast<const std::uint8_t*>(r.Data.data())));
    // An n past the last sheet gives no records.
    return {};
}

std::vector<std::uint16_t> Ids(const std::vector<TRecord>& rs) {
    std::vector<std::uint16_t> ids;
    for (const auto& r : rs) ids.push_back(r.Id);
    return ids;
}

int Count(const std::vector<TRecord>& rs, std::uint16_t id) {
    int n = 0;
    for (const auto& r : rs) n += r.Id == id;
    return n;
}

// A new .xls as the row writer makes it: the template's sheet goes, sheet "T" comes.
void NewXls(TXLSDocument& doc, const std::string& file) {
    doc.Filename = file;
    // The version is set before the sheets are touched, since switching the version restarts from
    // the template.
    doc.SetVersion(xvExcel97);
    // Drops the template's sheet and inserts an empty one in its place.
    doc.Delete(0, 1);
    doc.Insert(0, 1);
    doc.Items(0).SetName("T");
}

class XlsTest : public ::testing::Test {
protected:
    TempDir Dir;
};

// xlrd: sheet names, values and number vs text cells of a written file.
const char* kXlrdDump = R"PY(
import sys, json, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for sh in wb.sheets():
    rows = []
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER: row.append(["n", repr(cell.value)])
            elif cell.ctype == xlrd.XL_CELL_TEXT: row.append(["s", cell.value])
            elif cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK: row.append(None)
            else: row.append([str(cell.ctype), str(cell.value)])
        rows.append(row)
    out.append({"name": sh.name, "rows": rows})
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
)PY";

std::string Xlrd(const std::string& file) {
    std::string out;
    int rc = RunPython(kXlrdDump, {file}, &out);
    // A failed script fails the test, yet its output is still returned for the message.
    EXPECT_EQ(rc, 0) << out;
    return out;
}

// ssconvert's csv of every sheet; what it printed besides goes to warnings.
std::string Gnumeric(const TempDir& dir, const std::string& file, std::string* warnings) {
    std::string out;
    // With -S, ssconvert writes one CSV per sheet, replacing %s with the sheet name; stderr is
    // merged into out, which becomes the warnings.
    int rc = Run("HOME=" + ShellQuote(dir.Path()) + " ssconvert -S " + ShellQuote(file) + " " +
                     ShellQuote(dir.File("gnumeric-%s.csv")) + " 2>&1",
                 &out);
    EXPECT_EQ(rc, 0) << out;
    *warnings = out;
    // Only the CSV of sheet "T" is read.
    return ReadFile(dir.File("gnumeric-T.csv"));
}

}  // namespace

TEST_F(XlsTest, NewWorkbookReadsBackInXlrdAndGnumeric) {
    std::string file = Dir.File("new.xls");
    {
        TXLSDocument doc;
        NewXls(doc, file);
        TXLSWorksheet& s = doc.Items(0);
        s.SetAsString(0, 0, "Id");
        s.SetAsString(1, 0, "Name");
        s.SetAsString(2, 0, "Amount");
        // The non-ASCII names test the string encoding: Latin, Cyrillic and an emoji outside the
        // 16-bit range.
        const std::pair<double, const char*> rows[] = {{1, "Åsa"}, {2, "Привет"}, {3, "emoji 😀"}, {4, "plain"}};
        const double amounts[] = {0.5, 1.23, 0.987654321, -123456.75};
        for (int r = 0; r < 4; ++r) {
            s.SetAsFloat(0, r + 1, rows[r].first);
            s.SetAsString(1, r + 1, rows[r].second);
            s.SetAsFloat(2, r + 1, amounts[r]);
        }
        // These two cells widen the sheet to five columns, which is why every other row of the
        // xlrd dump ends in two nulls.
        s.SetAsFloat(3, 5, 1e300);
        s.SetAsFloat(4, 5, -536870912);
        doc.Write();
        EXPECT_TRUE(doc.Warnings().empty());
    }
    std::string json = Xlrd(file);
    // xlrd prints numbers with repr, so whole numbers show as "1.0".
    EXPECT_EQ(json,
              R"([{"name": "T", "rows": [[["s", "Id"], ["s", "Name"], ["s", "Amount"], null, null], )"
              R"([["n", "1.0"], ["s", "Åsa"], ["n", "0.5"], null, null], )"
              R"([["n", "2.0"], ["s", "Привет"], ["n", "1.23"], null, null], )"
              R"([["n", "3.0"], ["s", "emoji 😀"], ["n", "0.987654321"], null, null], )"
              R"([["n", "4.0"], ["s", "plain"], ["n", "-123456.75"], null, null], )"
              R"([null, null, null, ["n", "1e+300"], ["n", "-536870912.0"]]]}])"
              "\n");
    std::string warnings;
    std::string csv = Gnumeric(Dir, file, &warnings);
    EXPECT_EQ(warnings, "");
    // ssconvert prints numbers with all the digits of the double.
    EXPECT_EQ(csv, "Id,Name,Amount,,\n1,Åsa,0.5,,\n2,Привет,1.23,,\n3,\"emoji 😀\",0.9876543209999999462,,\n4,plain,-123456.75,,\n"
                   ",,,1.0000000000000000525E+300,-536870912\n");
}

TEST_F(XlsTest, NewWorkbookHasTheTemplateGlobalsAndTheDefaultSheetRecords) {
    std::string file = Dir.File("t.xls");
    {
        TXLSDocument doc;
        NewXls(doc, file);
        // Three columns and three rows, which the ROW and DIMENSIONS checks below rely on.
        for (int c = 0; c < 3; ++c) doc.Items(0).SetAsString(c, 0, "H" + std::to_string(c));
        for (int r = 1; r <= 2; ++r)
            for (int c = 0; c < 3; ++c) doc.Items(0).SetAsFloat(c, r, r * 10 + c);
        doc.Write();
    }
    TCompoundEntry root = ReadCompoundFile(ReadFile(file));
    // The template's two property-set streams are written beside the Workbook stream.
    ASSERT_NE(root.Find("\005SummaryInformation"), nullptr);
    ASSERT_NE(root.Find("\005DocumentSummaryInformation"), nullptr);
    std::string stream = WorkbookStream(file);
    // Records stops at the first EOF, so this holds only the workbook globals.
    auto globals = Records(stream);
    // TABID and RECALCID are absent; the other counts are those of the template's globals.
    EXPECT_EQ(Count(globals, biff::TABID), 0);
    EXPECT_EQ(Count(globals, biff::RECALCID), 0);
    EXPECT_EQ(Count(globals, biff::FONT), 4);
    EXPECT_EQ(Count(globals, biff::FORMAT), 8);
    EXPECT_EQ(Count(globals, biff::XF), 21);
    EXPECT_EQ(Count(globals, biff::STYLE), 6);
    EXPECT_EQ(Count(globals, biff::BOUNDSHEET), 1);
    auto sheet = SheetRecords(stream, 0);
    using namespace biff;
    // Each row gets one ROW record; the three header strings are LABELSST records, and each row of
    // three adjacent numbers is one MULRK.
    std::vector<std::uint16_t> expected = {BOF, CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA, SAVERECALC, PRINTGRIDLINES,
                                           PRINTHEADERS, GRIDSET, GUTS, DEFAULTROWHEIGHT, WSBOOL, HEADER, FOOTER, LEFTMARGIN,
                                           TOPMARGIN, RIGHTMARGIN, BOTTOMMARGIN, HCENTER, VCENTER, SETUP, DIMENSIONS, ROW, ROW,
                                           ROW, LABELSST, LABELSST, LABELSST, MULRK, MULRK, WINDOW2, SELECTION, EOF_};
    EXPECT_EQ(Ids(sheet), expected);
    for (const auto& r : sheet) {
        if (r.Id == ROW) {
            auto* p = reinterpret_cast<const std::uint8_t*>(r.Data.data());
            EXPECT_EQ(U16(p + 6), 300);        // height
            EXPECT_EQ(U16(p + 12), 0x100);     // option flags
            EXPECT_EQ(U16(p + 14), 15);        // format index
            // Every row holds columns 0 to 2, so the last column plus one is 3.
            EXPECT_EQ(U16(p + 4), 3);          // last column + 1
        }
        // The first and last-plus-one rows, 0 and 3, as 32-bit values, then the first and
        // last-plus-one columns, 0 and 3, as 16-bit values, then two reserved bytes.
        if (r.Id == DIMENSIONS) EXPECT_EQ(r.Data, std::string("\0\0\0\0\3\0\0\0\0\0\3\0\0\0", 14));
    }
}

// RK forms and runs, byte by byte.
TEST_F(XlsTest, NumbersBecomeRkMulrkOrNumber) {
    std::string file = Dir.File("rk.xls");
    {
        TXLSDocument doc;
        NewXls(doc, file);
        TXLSWorksheet& s = doc.Items(0);
        s.SetAsFloat(0, 0, 1);
        s.SetAsFloat(1, 0, 2);
        s.SetAsFloat(2, 0, 3);
        s.SetAsFloat(0, 1, 1);
        s.SetAsString(1, 1, "x");
        s.SetAsFloat(2, 1, 3);
        s.SetAsFloat(0, 2, 0.5);
        s.SetAsFloat(0, 3, 1.23);
        s.SetAsFloat(0, 4, 0.1);
        s.SetAsFloat(0, 5, 0.987654321);
        s.SetAsFloat(0, 6, 123456789);  // integer form (its float form has low bits set)
        doc.Write();
    }
    using namespace biff;
    std::vector<TRecord> cells;
    for (const auto& r : SheetRecords(WorkbookStream(file), 0))
        if (r.Id == RK || r.Id == MULRK || r.Id == NUMBER || r.Id == LABELSST) cells.push_back(r);
    // Row 0's three adjacent numbers form one MULRK; in row 1 the string splits the numbers into
    // two RK records; rows 2 to 6 each hold one number, and 0.987654321, which has no RK form,
    // becomes a NUMBER.
    ASSERT_EQ(Ids(cells), (std::vector<std::uint16_t>{MULRK, RK, LABELSST, RK, RK, RK, RK, NUMBER, RK}));
    // An RK record holds the row, column and XF index, two bytes each, so the value starts at byte
    // 6.
    auto rk = [](const TRecord& r) { return U32(reinterpret_cast<const std::uint8_t*>(r.Data.data()) + 6); };
    // Row and first column, then six bytes (XF and RK) per cell, then the last column: 6 + 3 × 6 =
    // 24.
    EXPECT_EQ(cells[0].Data.size(), 6u + 3 * 6);
    EXPECT_EQ(rk(cells[4]), 0x3FE00000u);                   // 0.5: float form
    EXPECT_EQ(rk(cells[5]), 0x405EC000u | 1u);              // 1.23: 123 as float, x100
    EXPECT_EQ(rk(cells[6]), 0x40240000u | 1u);              // 0.1: 10 as float, x100
    EXPECT_EQ(rk(cells[8]), (123456789u << 2) | 2u);        // integer form
    // Decoding the x100 form gives back exactly 1.23.
    EXPECT_EQ(RkDecode(rk(cells[5])), 1.23);
}

// The shared strings: CONTINUE records, never a split string header, 16-bit
// characters split at an even count with a flags byte, EXTSST buckets.
TEST(XlsSst, SplitRulesAndExtsst) {
    TXc12DataSST sst;
    // Fixed-width ASCII strings fill many records with one-byte text.
    for (int i = 0; i < 10000; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "text-%014d", i);
        sst.AddString(buf);
    }
    std::string wide;
    // 5000 Cyrillic letters force a 16-bit text longer than one record.
    for (int i = 0; i < 5000; ++i) wide += "Ж";
    sst.AddString(wide);
    // Pairs of 16-bit units (emoji) with both parities: no boundary falls inside a pair,
    // which readers decode record by record.
    std::string emoji, shifted = "x";
    for (int i = 0; i < 4200; ++i) emoji += "\xF0\x9F\x98\x80";
    sst.AddString(emoji);
    sst.AddString(shifted + emoji);
    // The four bytes before the SST make every EXTSST offset include a prefix, so the test sees
    // that they are stream offsets, not record offsets.
    std::string out = "0123";  // the stream before the SST
    TXLSWriteII::WriteSST(out, sst);
    auto recs = Records(out, 4, false);
    ASSERT_GE(recs.size(), 4u);
    EXPECT_EQ(recs.front().Id, biff::SST);
    EXPECT_EQ(recs.back().Id, biff::EXTSST);
    // Parse all strings back, checking the split rules on the way.
    std::vector<std::string> segs;
    for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
        // 8224 bytes is the largest record body allowed.
        EXPECT_LE(recs[i].Data.size(), 8224u);
        if (i) EXPECT_EQ(recs[i].Id, biff::CONTINUE);
        segs.push_back(recs[i].Data);
    }
    // Parsing starts past the SST's two 32-bit counts, total and unique.
    std::size_t seg = 0, pos = 8;
    int strings = 0, splitWide = 0;
    for (std::uint32_t k = 0; k < sst.Count(); ++k) {
        // A string that starts exactly at a record's end moves to the next CONTINUE without a
        // flags byte of its own.
        if (pos == segs[seg].size()) { ++seg; pos = 0; }
        // The character count and the flags byte must sit in the same record.
        ASSERT_LE(pos + 3, segs[seg].size()) << "header split at string " << k;
        auto* p = reinterpret_cast<const std::uint8_t*>(segs[seg].data() + pos);
        std::size_t cch = biff::U16(p);
        bool w = p[2] & 1;
        pos += 3;
        // Bytes left: one per character, or two when bit 0 of the flags marks 16-bit text.
        std::size_t left = cch * (w ? 2 : 1);
        while (left) {
            if (pos == segs[seg].size()) {
                if (w) {
                    // The last unit is little-endian, so its high byte is the record's last byte;
                    // a value from D8 to DB would be a high surrogate cut off from its low half.
                    auto high = static_cast<std::uint8_t>(segs[seg][pos - 1]);
                    EXPECT_FALSE(high >= 0xD8 && high <= 0xDB) << "a surrogate pair split at string " << k;
                }
                ++seg;
                pos = 0;
                // Each CONTINUE that carries on a string starts with a flags byte that says again
                // whether the text is 16-bit.
                EXPECT_EQ(static_cast<std::uint8_t>(segs[seg][0]), w ? 1 : 0);
                pos = 1;
                splitWide += w;
            }
            std::size_t n = std::min(left, segs[seg].size() - pos);
            // 16-bit text is never cut between the two bytes of a character.
            if (w) EXPECT_EQ(n % 2, 0u);
            left -= n;
            pos += n;
        }
        ++strings;
    }
    // 10000 ASCII strings, plus the Cyrillic one and the two emoji strings.
    EXPECT_EQ(strings, 10003);
    EXPECT_GE(splitWide, 1);
    const std::string& ext = recs.back().Data;
    EXPECT_EQ(biff::U16(reinterpret_cast<const std::uint8_t*>(ext.data())), 10);  // 10003 / 1027 + 1
    // A 2-byte header, then one 8-byte entry per bucket of 10 strings: (10003 + 9) / 10 = 1001
    // entries.
    EXPECT_EQ(ext.size(), 2u + 8 * ((10003 + 9) / 10));
    // The first entry: the first string, 12 bytes after the SST header start.
    auto* e = reinterpret_cast<const std::uint8_t*>(ext.data() + 2);
    // 4 bytes before the SST, its 4-byte header and its 8 bytes of counts put the first string at
    // stream offset 16.
    EXPECT_EQ(biff::U32(e), 4u + 4 + 8);
    EXPECT_EQ(biff::U16(e + 4), 12u);
}

TEST_F(XlsTest, ReadBackAndRewriteKeepsValuesAndStreams) {
    std::string file = Dir.File("rt.xls");
    {
        TXLSDocument doc;
        NewXls(doc, file);
        doc.Items(0).SetAsString(0, 0, "a");
        doc.Items(0).SetAsFloat(1, 0, 2.5);
        // A second sheet is inserted after T, with its own name and a cell in row 3.
        doc.Insert(1, 1);
        doc.Items(1).SetName("Second");
        doc.Items(1).SetAsString(0, 3, "b");
        doc.Write();
    }
    std::string before = ReadFile(file);
    TXLSDocument doc;
    doc.Filename = file;
    doc.SetVersion(xvExcel97);
    doc.Read();
    ASSERT_EQ(doc.Count(), 2);
    EXPECT_EQ(doc.Version(), xvExcel97);
    EXPECT_EQ(doc.Items(0).Name(), "T");
    EXPECT_EQ(doc.Items(1).Name(), "Second");
    EXPECT_EQ(doc.Items(0).GetAsString(0, 0), "a");
    // A number read back as a string prints as "2.5".
    EXPECT_EQ(doc.Items(0).GetAsString(1, 0), "2.5");
    EXPECT_EQ(doc.Items(1).GetAsString(0, 3), "b");
    // LastRow is zero-based: it is the row of the cell written at row 3.
    EXPECT_EQ(doc.Items(1).LastRow(), 3);
    doc.Items(1).SetAsString(1, 4, "c");
    doc.Write();
    TCompoundEntry root = ReadCompoundFile(ReadFile(file));
    // The summary property set is copied unchanged into the rewritten file.
    EXPECT_EQ(root.Find("\005SummaryInformation")->Data, ReadCompoundFile(before).Find("\005SummaryInformation")->Data);
    std::string json = Xlrd(file);
    // Second now spans rows 0 to 4 and columns 0 and 1, with "b" from the first write and "c" from
    // the second.
    EXPECT_NE(json.find(R"({"name": "Second", "rows": [[null, null], [null, null], [null, null], [["s", "b"], null], [null, ["s", "c"]]]})"),
              std::string::npos)
        << json;
}

TEST_F(XlsTest, VersionSwitchStartsFromTheTemplate) {
    TXLSDocument doc;
    doc.Items(0).SetAsString(0, 0, "gone");
    doc.SetVersion(xvExcel97);
    // Switching with content present gives exactly one warning and drops the data.
    ASSERT_EQ(doc.Warnings().size(), 1u);
    EXPECT_EQ(doc.Warnings()[0].Text(), "W6003Workbook not empty. Data will be discarded when changing filetype.");
    EXPECT_EQ(doc.Version(), xvExcel97);
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Items(0).Name(), "Sheet1");
    EXPECT_TRUE(doc.Items(0).IsEmpty());
    // The .xls limits hold now.
    EXPECT_EQ(ErrorOf([&] { doc.Items(0).SetAsFloat(256, 0, 1); }), "Index out of range");
    EXPECT_EQ(ErrorOf([&] { doc.Items(0).SetAsFloat(0, 65536, 1); }), "Index out of range");
    doc.Items(0).SetAsFloat(255, 65535, 1);
    // A fresh workbook switched without content logs nothing.
    TXLSDocument empty;
    empty.SetVersion(xvExcel97);
    EXPECT_TRUE(empty.Warnings().empty());
    empty.SetVersion(xvExcel2007);
    EXPECT_EQ(empty.Version(), xvExcel2007);
}

TEST_F(XlsTest, SheetNamesAreCutAt31Utf16Units) {
    TXLSDocument doc;
    std::string name;
    for (int i = 0; i < 16; ++i) name += "😀";  // 32 units
    doc.Items(0).SetName(name);
    std::string expected;
    // Cutting at 31 units would end inside a pair, so the name keeps 15 emoji, which is 30 units.
    for (int i = 0; i < 15; ++i) expected += "😀";
    EXPECT_EQ(doc.Items(0).Name(), expected);
    doc.Items(0).SetName(std::string(40, 'x'));
    EXPECT_EQ(doc.Items(0).Name(), std::string(31, 'x'));
}

// Bad files: each gives a clear message, and the target stays as it was.
TEST_F(XlsTest, BadInputGivesClearMessages) {
    std::string good = Dir.File("good.xls");
    {
        TXLSDocument doc;
        NewXls(doc, good);
        for (int i = 0; i < 200; ++i) doc.Items(0).SetAsString(0, i, "row " + std::to_string(i));
        doc.Write();
    }
    const std::string bytes = ReadFile(good);
    std::string stream = WorkbookStream(good);
    // Rebuilds the compound file with only the Workbook stream replaced, so each fault stays
    // inside the stream.
    auto withStream = [&](const std::string& s) {
        TCompoundEntry root = ReadCompoundFile(bytes);
        for (auto& c : root.Children)
            if (c.Name == "Workbook") c.Data = s;
        return WriteCompoundFile(root);
    };
    // A record length past the end of the stream.
    std::string pastEnd = stream.substr(0, 40);
    // The first record's length becomes 0x7FFF, far past the 40 bytes kept.
    pastEnd[2] = '\xff';
    pastEnd[3] = '\x7f';
    // An SST that claims more strings than it holds.
    std::string sst = stream;
    for (const auto& r : Records(stream))
        if (r.Id == biff::SST) biff::Patch32(sst, r.Pos + 8, 1000000);
    // A cyclic sector chain: the first FAT entry of the Workbook stream's chain points to itself.
    std::string cyclic = bytes;
    {
        // Offset 0x4C of the compound file header holds the number of the first FAT sector.
        std::uint32_t fatSector = biff::U32(reinterpret_cast<const std::uint8_t*>(cyclic.data()) + 0x4C);
        // Sectors are 512 bytes and the header takes the first 512, so sector n starts at 512 × (n
        // + 1).
        std::size_t fat = 512 + 512 * static_cast<std::size_t>(fatSector);
        // A 512-byte FAT sector holds 128 entries of 4 bytes each.
        for (std::uint32_t i = 0; i < 128; ++i) {
            std::uint32_t next = biff::U32(reinterpret_cast<const std::uint8_t*>(cyclic.data()) + fat + 4 * i);
            // Values from 0xFFFFFFFA up are markers, not links; for the first entry linking sector
            // i to i + 1, entry i + 1 is made to point back to i, so the chain runs i, i + 1, i,
            // and so on without end.
            if (next < 0xFFFFFFFA && next == i + 1) {
                biff::Patch32(cyclic, fat + 4 * i + 4, i);
                break;
            }
        }
    }
    std::string xlsx;
    {
        TXLSDocument x;
        x.Filename = Dir.File("real.xlsx");
        // A document written with its defaults gives the .xlsx that the "xlsx renamed" case feeds
        // to the .xls reader.
        x.Write();
        xlsx = ReadFile(x.Filename);
    }
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"cyclic chain", cyclic},
        {"record past end", withStream(pastEnd)},
        {"SST claims more", withStream(sst)},
        {"empty file", ""},
        {"xlsx renamed", xlsx},
    };
    for (const auto& [what, content] : cases) {
        std::string file = Dir.File("bad.xls");
        WriteFile(file, content);
        TXLSDocument doc;
        doc.Filename = file;
        std::string err = ErrorOf([&] { doc.Read(); });
        EXPECT_FALSE(err.empty()) << what;
        // Any of the three messages passes, since the faults sit at the container, the record or
        // the format level.
        EXPECT_TRUE(err.find("not a compound file") != std::string::npos || err.find("Bad record in file") != std::string::npos ||
                    err.find("not an Excel workbook") != std::string::npos)
            << what << ": " << err;
        // A failed read must not alter the file it read.
        EXPECT_EQ(ReadFile(file), content) << what;
    }
}

// What xlrd sees of the two sheets of the replace fixture.
const char* kKeepDump = R"PY(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(wb.sheet_names())
d, k = wb.sheet_by_name("Data"), wb.sheet_by_name("Keep")
print([d.cell_value(r, c) for r in range(d.nrows) for c in range(d.ncols)])
print([k.cell_value(r, c) for r in range(k.nrows) for c in range(k.ncols)])
print(k.merged_cells, k.panes_are_frozen, k.horz_split_pos)
xf = wb.xf_list[k.cell_xf_index(0, 0)]
print(wb.font_list[xf.font_index].weight)
print(wb.format_map[wb.xf_list[k.cell_xf_index(1, 1)].format_key].format_str)
)PY";

// Reads file, replaces sheet "Data" as the row writer does, writes it back.
void ReplaceDataSheet(const std::string& file) {
    TXLSDocument doc;
    doc.Filename = file;
    doc.SetVersion(xvExcel97);
    doc.Read();
    // The fixtures have Data as the first sheet and Keep as the second.
    ASSERT_EQ(doc.Count(), 2);
    ASSERT_EQ(doc.Items(0).Name(), "Data");
    // Data is deleted and a fresh sheet of the same name is inserted in its place, leaving Keep to
    // be carried over as it was.
    doc.Delete(0, 1);
    doc.Insert(0, 1);
    doc.Items(0).SetName("Data");
    doc.Items(0).SetAsString(0, 0, "new");
    doc.Items(0).SetAsFloat(1, 0, 10);
    doc.Items(0).SetAsFloat(1, 1, 20);
    doc.Write();
}

// Everything but the Data sheet's values is the same after the rewrite.
void ExpectOnlyDataChanged(const std::string& before, const std::string& after) {
    auto lines = [](const std::string& s) {
        std::vector<std::string> v;
        std::size_t pos = 0;
        while (pos < s.size()) {
            auto nl = s.find('\n', pos);
            // A last line without a newline is taken too: with nl at npos, substr returns the
            // rest.
            v.push_back(s.substr(pos, nl - pos));
            pos = nl == std::string::npos ? s.size() : nl + 1;
        }
        return v;
    };
    auto b = lines(before), a = lines(after);
    // kKeepDump prints six lines: the sheet names, the Data cells, the Keep cells, the merges and
    // panes, the bold weight and the number format.
    ASSERT_EQ(a.size(), 6u) << after;
    ASSERT_EQ(b.size(), 6u) << before;
    // Data is two by two, read row by row: A1 "new", B1 10, A2 empty, B2 20.
    EXPECT_EQ(a[1], "['new', 10.0, '', 20.0]");
    for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(a[i], b[i]) << i;
}

// A file xlwt made, with a bold header, a number format, a formula across
// sheets, a merged range and a frozen pane.
TEST_F(XlsTest, ReplacingOneSheetOfAnXlwtFileKeepsTheOther) {
    const char* make = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
d = wb.add_sheet("Data")
d.write(0, 0, "old"); d.write(0, 1, 1); d.write(1, 0, "old"); d.write(1, 1, 2)
k = wb.add_sheet("Keep")
bold = xlwt.easyxf("font: bold on")
for i, t in enumerate(["Name", "Price", "Twice"]): k.write(0, i, t, bold)
k.write(1, 0, "pen")
k.write(1, 1, 1234.5, xlwt.easyxf(num_format_str="#,##0.00"))
k.write(1, 2, xlwt.Formula("Data!B2*2+B2"))
k.write_merge(3, 3, 0, 2, "merged")
k.set_panes_frozen(True); k.set_horz_split_pos(1); k.set_remove_splits(True)
wb.save(sys.argv[1])
)PY";
    std::string file = Dir.File("xlwt.xls");
    std::string before, after;
    ASSERT_EQ(RunPython(make, {file}, &before), 0) << before;
    ASSERT_EQ(RunPython(kKeepDump, {file}, &before), 0) << before;
    // Checks the fixture itself: xlrd gives merges as half-open row and column ranges, and 700 is
    // the bold weight.
    EXPECT_NE(before.find("[(3, 4, 0, 3)] 1 1\n700\n#,##0.00\n"), std::string::npos) << before;
    ReplaceDataSheet(file);
    ASSERT_EQ(RunPython(kKeepDump, {file}, &after), 0) << after;
    ExpectOnlyDataChanged(before, after);
    // gnumeric reads the rewritten file without a word.
    std::string out;
    EXPECT_EQ(testsupport::Run("HOME=" + ShellQuote(Dir.Path()) + " ssconvert -S " + ShellQuote(file) + " " +
                                   ShellQuote(Dir.File("g-%s.csv")) + " 2>&1",
                               &out),
              0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFile(Dir.File("g-Data.csv")), "new,10\n,20\n");
}

// A file LibreOffice made, with formats, a formula across sheets, a merged range
// and property sets: replacing one sheet keeps all of the other. (LibreOffice
// run headless drops frozen panes when it converts; the xlwt file has one.)
TEST_F(XlsTest, ReplacingOneSheetOfALibreOfficeFileKeepsTheOther) {
    const char* make = R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
data.append(["old", 1])
data.append(["old", 2])
keep = wb.create_sheet("Keep")
keep.append(["Name", "Price", "Twice"])
for c in keep[1]: c.font = Font(bold=True)
keep.append(["pen", 1234.5, "=Data!B2*2+B2"])
keep["B2"].number_format = "#,##0.00"
keep.merge_cells("A4:C4")
keep["A4"] = "merged"
wb.properties.creator = "Tester"
wb.save(sys.argv[1])
)PY";
    std::string xlsx = Dir.File("src.xlsx");
    std::string out;
    ASSERT_EQ(RunPython(make, {xlsx}, &out), 0) << out;
    // A profile directory inside the temp directory, with HOME pointing there too, keeps
    // LibreOffice's settings away from the user's own.
    std::string lo = "cd " + ShellQuote(Dir.Path()) + " && HOME=" + ShellQuote(Dir.Path()) + " soffice -env:UserInstallation=file://" +
                     Dir.File("profile") + " --headless ";
    ASSERT_EQ(testsupport::Run(lo + "--convert-to xls src.xlsx 2>&1", &out), 0) << out;
    std::string file = Dir.File("src.xls");
    // The property set LibreOffice wrote is captured before the rewrite, so it can be compared
    // afterwards.
    const std::string summary = ReadCompoundFile(ReadFile(file)).Find("\005SummaryInformation")->Data;
    std::string before, after;
    ASSERT_EQ(RunPython(kKeepDump, {file}, &before), 0) << before;
    ReplaceDataSheet(file);
    EXPECT_EQ(ReadCompoundFile(ReadFile(file)).Find("\005SummaryInformation")->Data, summary);
    ASSERT_EQ(RunPython(kKeepDump, {file}, &after), 0) << after;
    ExpectOnlyDataChanged(before, after);
    // LibreOffice reads the rewritten file: the formula still points at Data.
    ASSERT_EQ(testsupport::Run(lo + "--convert-to xlsx --outdir back src.xls 2>&1", &out), 0) << out;
    const char* formula = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
k = wb["Keep"]
print(k["C2"].value, list(map(str, k.merged_cells.ranges)), k["A1"].font.b, k["B2"].number_format)
)PY";
    ASSERT_EQ(RunPython(formula, {Dir.File("back/src.xlsx")}, &out), 0) << out;
    // Keep's formula, merge, bold header and number format all survive the rewrite.
    EXPECT_EQ(out, "=Data!B2*2+B2 ['A4:C4'] True #,##0.00\n");
}

TEST(XlsNumberFormat, ShowsNumbersAsTheirFormats) {
    const struct {
        double Value;
        const char* Format;
        const char* Text;
    } cases[] = {
        {1234.5, "General", "1234.5"},
        {1234.5, "0", "1235"},
        {1234.5, "0.00", "1234.50"},
        {1234567.891, "#,##0", "1,234,568"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00;[Red]-#,##0.00", "-1,234.50"},
        {-1234.5, "#,##0 ;(#,##0)", "(1,235)"},
        {0.256, "0%", "26%"},
        {0.256, "0.00%", "25.60%"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {1234000, "#,##0,\"k\"", "1,234k"},
        {0.5, "#.##", ".5"},
        {45658, "yyyy-mm-dd", "2025-01-01"},
        {45658.75, "dd.mm.yyyy hh:mm", "01.01.2025 18:00"},
        {45658.75, "m/d/yy h:mm", "1/1/25 18:00"},
        {45658.75, "h:mm AM/PM", "6:00 PM"},
        {45658, "d-mmm-yy", "1-Jan-25"},
        {45658, "dddd, mmmm d, yyyy", "Wednesday, January 1, 2025"},
        {0.5208333333, "h:mm:ss", "12:30:00"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {60, "yyyy-mm-dd", "1900-02-29"},
        {61, "yyyy-mm-dd", "1900-03-01"},
        {1, "yyyy-mm-dd", "1900-01-01"},
        {42, "\"Total: \"0", "Total: 42"},
        {-5, "0;\\-0;\"zero\"", "-5"},
        {0, "0;\\-0;\"zero\"", "zero"},
    };
    // Among the cases: a second section serves negatives, a trailing comma divides by 1000, #
    // drops a leading zero, serial 60 shows as 29 February 1900, [h] counts hours past 24 (1.5
    // days is 36 hours), and a third section serves zero.
    for (const auto& c : cases) EXPECT_EQ(XLSFormatNumber(c.Value, c.Format), c.Text) << c.Format;
}

// Cells of a read file show their formats, in both file formats.
TEST_F(XlsTest, GetAsFmtStringUsesTheCellFormat) {
    const char* make = R"PY(
import sys, datetime, xlwt, openpyxl
wb = xlwt.Workbook()
s = wb.add_sheet("S")
s.write(0, 0, 1234567.891, xlwt.easyxf(num_format_str="#,##0.00"))
s.write(0, 1, datetime.datetime(2025, 1, 1, 18, 0), xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm"))
s.write(0, 2, 0.256, xlwt.easyxf(num_format_str="0.0%"))
s.write(0, 3, "text")
wb.save(sys.argv[1] + ".xls")
x = openpyxl.Workbook()
ws = x.active
ws["A1"] = 1234567.891; ws["A1"].number_format = "#,##0.00"
ws["B1"] = datetime.datetime(2025, 1, 1, 18, 0); ws["B1"].number_format = "yyyy-mm-dd hh:mm"
ws["C1"] = 0.256; ws["C1"].number_format = "0.0%"
ws["D1"] = "text"
x.save(sys.argv[1] + ".xlsx")
)PY";
    std::string out;
    ASSERT_EQ(RunPython(make, {Dir.File("f")}, &out), 0) << out;
    for (const char* ext : {".xls", ".xlsx"}) {
        TXLSDocument doc;
        doc.Filename = Dir.File("f") + ext;
        doc.Read();
        TXLSWorksheet& s = doc.Items(0);
        // GetAsFmtString applies the cell's number format, while GetAsString at the end gives the
        // raw value.
        EXPECT_EQ(s.GetAsFmtString(0, 0), "1,234,567.89") << ext;
        EXPECT_EQ(s.GetAsFmtString(1, 0), "2025-01-01 18:00") << ext;
        EXPECT_EQ(s.GetAsFmtString(2, 0), "25.6%") << ext;
        EXPECT_EQ(s.GetAsFmtString(3, 0), "text") << ext;
        EXPECT_EQ(s.GetAsString(0, 0), "1234567.891") << ext;
    }
    // A workbook whose dates count from 1904.
    const char* make1904 = R"PY(
import sys, datetime, xlwt, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = xlwt.Workbook()
wb.dates_1904 = True
wb.add_sheet("S").write(0, 0, datetime.datetime(2025, 1, 1, 18, 0), xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm"))
wb.save(sys.argv[1] + ".xls")
x = openpyxl.Workbook()
x.epoch = CALENDAR_MAC_1904
x.active["A1"] = datetime.datetime(2025, 1, 1, 18, 0); x.active["A1"].number_format = "yyyy-mm-dd hh:mm"
x.save(sys.argv[1] + ".xlsx")
)PY";
    // The 1904 files must give the same date text as the 1900 ones, so their serials are read
    // against the 1904 epoch.
    ASSERT_EQ(RunPython(make1904, {Dir.File("m")}, &out), 0) << out;
    for (const char* ext : {".xls", ".xlsx"}) {
        TXLSDocument doc;
        doc.Filename = Dir.File("m") + ext;
        doc.Read();
        EXPECT_EQ(doc.Items(0).GetAsFmtString(0, 0), "2025-01-01 18:00") << ext;
    }
}

// Bytes that are not UTF-8 (a stray byte, an encoded surrogate, an overlong form, a code
// point past U+10FFFF) become one U+FFFD each, as in .xlsx: never a lone surrogate.
TEST(XlsText, InvalidUtf8BecomesReplacementCharacters) {
    // The expected output counts one U+FFFD per bad byte: one for FF, three for the encoded
    // surrogate, two for the overlong form and four for the value past U+10FFFF; the valid emoji
    // becomes a surrogate pair.
    const std::u16string r = biff::Utf16("A\xFF" "B\xED\xA0\x80" "C\xC0\xAF" "D\xF4\x90\x80\x80" "E\xF0\x9F\x98\x80");
    EXPECT_EQ(r, std::u16string(u"A\uFFFDB\uFFFD\uFFFD\uFFFDC\uFFFD\uFFFDD\uFFFD\uFFFD\uFFFD\uFFFDE\U0001F600"));
}
