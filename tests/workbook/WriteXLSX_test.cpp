// The .xlsx writer, checked by independent readers (openpyxl, xlrd,
// LibreOffice) and by golden checks of the written parts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <isa-l/crc.h>
#include <zlib.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cmath>
#include <filesystem>
#include <optional>

#include "base/Exception.h"
#include "support/TestSupport.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSZipArchive.h"
#include "workbook/ZipReader.h"

using namespace testsupport;

namespace {

// One cell of the shared fixture. Sheet is an index into the document, and Col and Row are
// zero-based. Readers compare numbers by value against Text, and texts exactly.
struct TFixtureCell {
    int Sheet;
    std::uint32_t Col, Row;
    bool IsNumber;
    double Number;
    std::string Text;  // the text, or for a number the text it must be written as
};

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The fixture is built once, on first use. It feeds both BuildFixture and FixtureJson, so what is
// written and what readers must find come from one list.
const std::vector<TFixtureCell>& Fixture() {
    static const std::vector<TFixtureCell> cells = [] {
        std::vector<TFixtureCell> v;
        // The numbers sit on the 8-, 16- and 32-bit integer bounds and include fractions, values
        // near the double's digit limit, and values written with an exponent.
        const std::pair<double, const char*> numbers[] = {
            {0, "0"},
            {127, "127"},
            {-128, "-128"},
            {32767, "32767"},
            {-32768, "-32768"},
            {2147483647, "2147483647"},
            {-2147483648.0, "-2147483648"},
            {1234.5, "1234.5"},
            {-12345.6789, "-12345.6789"},
            {0.01, "0.01"},
            {0.9876543210987654, "0.9876543210987654"},
            {-0.9876543210987654, "-0.9876543210987654"},
            {1e-9, "1E-9"},
            {-3.5e-12, "-3.5E-12"},
            {123456789012345, "123456789012345"},
            {987654321098765432.0, "9.876543210987654E17"},
            {1e15, "1E15"},
            {0.0001, "0.0001"},
            {0.00001, "1E-5"},
            {3e9, "3000000000"},
            {-1e300, "-1E300"},
            {1.0 / 3, "0.3333333333333333"},
            {12.345678901, "12.345678901"},
        };
        std::uint32_t r = 0;
        // Numbers go to sheet 0, one per row, with the column cycling 0, 1, 2 through r % 3. The
        // comma operator bumps r in the same statement.
        for (const auto& [num, text] : numbers) v.push_back({0, r % 3, r, true, num, text}), ++r;
        // The texts cover blanks that need preserving, CR/LF, XML specials, control bytes, a
        // literal that looks like an _xHHHH_ escape, and multibyte UTF-8. The two long texts have
        // 32767 characters each: 65534 bytes of two-byte characters and 98301 bytes of three-byte
        // characters.
        const std::string texts[] = {
            "plain",
            "",
            " leading blank",
            "trailing blank ",
            "line1\nline2",
            "cr\r\nlf",
            "&<>\"'",
            "tab\there",
            "a\x01" "b\x1F" "c",
            "_x0041_ looks escaped",
            "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xD0\x96\xD0\x96 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
            Repeat("\xD0\x96", 32767),
            Repeat("\xE6\x97\xA5", 32767),  // 98301 UTF-8 bytes: over the old 32767-byte element limit
        };
        r = 0;
        // Texts go to sheet 1, column B, one per row starting at row 0. The empty text is a
        // written cell too, and the readers must report it.
        for (const auto& t : texts) v.push_back({1, 1, r++, false, 0, t});
        // More than 65535 distinct strings.
        for (std::uint32_t i = 0; i < 70000; ++i) v.push_back({2, 0, i, false, 0, "s" + std::to_string(i)});
        // A number at column 30, row 70000 lies past the last string, in a column far from the
        // others.
        v.push_back({2, 30, 70000, true, 42, "42"});
        return v;
    }();
    return cells;
}

// Sheet names with XML specials, quotes, an apostrophe and non-ASCII, which the workbook part must
// escape.
const char* const kSheetNames[] = {"Numbers", "Texts \xD0\x96", "R&D <x> \"y\" it's"};

// A new document already has one sheet, Items(0), and Add appends the other two, so sheet indexes
// 0 to 2 match kSheetNames.
void BuildFixture(TXLSDocument& doc) {
    doc.Items(0).SetName(kSheetNames[0]);
    doc.Add().SetName(kSheetNames[1]);
    doc.Add().SetName(kSheetNames[2]);
    for (const auto& c : Fixture()) {
        TXLSWorksheet& s = doc.Items(c.Sheet);
        if (c.IsNumber)
            s.SetAsFloat(c.Col, c.Row, c.Number);
        else
            s.SetAsString(c.Col, c.Row, c.Text);
    }
}

std::string JsonString(const std::string& s) {
    std::string r = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            r += '\\';
            r += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            r += buf;
        } else {
            r += static_cast<char>(ch);
        }
    }
    return r + "\"";
}

// Expected values as JSON: sheet names and [sheet, col, row, isNumber, text].
std::string FixtureJson() {
    std::string j = "{\"sheets\": [";
    // The sheet names as a JSON array, in document order, with no comma before the first.
    for (int i = 0; i < 3; ++i) j += (i ? ", " : "") + JsonString(kSheetNames[i]);
    j += "], \"cells\": [";
    bool first = true;
    for (const auto& c : Fixture()) {
        if (!first) j += ",\n";
        first = false;
        // Each cell is [sheet, col, row, isNumber, text], the order the Python scripts unpack.
        j += "[" + std::to_string(c.Sheet) + ", " + std::to_string(c.Col) + ", " + std::to_string(c.Row) + ", " +
             (c.IsNumber ? "true" : "false") + ", " + JsonString(c.Text) + "]";
    }
    return j + "]}";
}

// Reads every cell with the named reader and compares; prints OK or the differences.
const char* const kCompareScript = R"PY(
import json, re, sys
path, expected_path, reader = sys.argv[1], sys.argv[2], sys.argv[3]
exp = json.load(open(expected_path, encoding="utf-8"))
errors = []
def control_escaped(t):
    # openpyxl 3.0 leaves the _xHHHH_ escapes of control characters as they are.
    return re.sub(r"[\x00-\x08\x0b-\x1f]", lambda m: "_x%04X_" % ord(m.group()), t)
def cmp(where, got, is_num, text):
    if is_num:
        if not isinstance(got, (int, float)) or isinstance(got, bool) or float(got) != float(text):
            errors.append("%s: got %r, expected %s" % (where, got, text))
    else:
        want = text.replace("\ufffd", "\ufffd")
        if reader == "openpyxl":
            want = control_escaped(want)
        if got != want:
            errors.append("%s: got %r, expected %r" % (where, got if got is None or len(str(got)) < 80 else str(got)[:80] + "...", want if want is None or len(want) < 80 else want[:80] + "..."))
cells = {}
for s, c, r, is_num, text in exp["cells"]:
    cells[(s, r, c)] = (is_num, text)
if reader == "openpyxl":
    import openpyxl
    wb = openpyxl.load_workbook(path)
    names = wb.sheetnames
    got = {}
    for si, ws in enumerate(wb.worksheets):
        # The stored cells only: iterating the dimension would visit every empty cell.
        for (r, c), cell in ws._cells.items():
            if cell.value is not None:
                got[(si, r - 1, c - 1)] = cell.value
else:
    import xlrd
    wb = xlrd.open_workbook(path, ragged_rows=True)
    names = wb.sheet_names()
    got = {}
    for si in range(wb.nsheets):
        sh = wb.sheet_by_index(si)
        for r in range(sh.nrows):
            if not sh.row_len(r):
                continue
            for c, cell in enumerate(sh.row(r)):
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT and cell.value == "" and (si, r, c) not in cells:
                    continue
                got[(si, r, c)] = cell.value
if names != exp["sheets"]:
    errors.append("sheet names %r, expected %r" % (names, exp["sheets"]))
for key, (is_num, text) in cells.items():
    cmp("%s %d/%d" % key, got.pop(key, None), is_num, text)
for key, v in got.items():
    errors.append("unexpected cell %s: %r" % (key, v))
print("OK %d" % len(cells) if not errors else "\n".join(errors[:20]))
)PY";

// Each test gets its own temporary folder.
class XlsxWriterTest : public ::testing::Test {
protected:
    TempDir Dir;
};

// The fixture is written once and then read by openpyxl and by xlrd. The script exits 0 and prints
// "OK n" with n the number of expected cells, so any difference shows as text in the failure.
TEST_F(XlsxWriterTest, FixtureReadsBackInOpenpyxlAndXlrd) {
    std::string file = Dir.File("fixture.xlsx");
    {
        // The document goes out of scope before any reader opens the file.
        TXLSDocument doc;
        doc.Filename = file;
        BuildFixture(doc);
        doc.Write();
    }
    std::string expected = Dir.File("expected.json");
    WriteFile(expected, FixtureJson());
    for (const char* reader : {"openpyxl", "xlrd"}) {
        std::string out;
        // RunPython returns the exit status and puts the script's standard output in out.
        EXPECT_EQ(RunPython(kCompareScript, {file, expected, reader}, &out), 0) << out;
        EXPECT_EQ(out, "OK " + std::to_string(Fixture().size()) + "\n") << reader;
    }
}

// LibreOffice is slow to start: one round trip of all sheets as CSV.
TEST_F(XlsxWriterTest, FixtureReadsBackInLibreOffice) {
    std::string file = Dir.File("fixture.xlsx");
    {
        TXLSDocument doc;
        doc.Filename = file;
        BuildFixture(doc);
        doc.Write();
    }
    std::string expected = Dir.File("expected.json");
    WriteFile(expected, FixtureJson());
    std::string out;
    // HOME and the UserInstallation profile point into the temporary folder, so soffice runs with
    // a fresh profile of its own. The script below expects one CSV per sheet, named fixture-<sheet
    // name>.csv.
    std::string cmd = "cd " + ShellQuote(Dir.Path()) + " && HOME=" + ShellQuote(Dir.Path()) +
                      " soffice -env:UserInstallation=file://" + Dir.Path() +
                      "/lo-profile --headless --convert-to "
                      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' --outdir " +
                      ShellQuote(Dir.File("csv")) + " " + ShellQuote(file) + " 2>&1";
    // A failed conversion stops the test here, with soffice's combined output shown.
    ASSERT_EQ(testsupport::Run(cmd, &out), 0) << out;
    const char* script = R"PY(
import csv, glob, json, os, sys
folder, expected_path = sys.argv[1], sys.argv[2]
exp = json.load(open(expected_path, encoding="utf-8"))
errors = []
for si, name in enumerate(exp["sheets"]):
    files = glob.glob(os.path.join(folder, "fixture-*.csv"))
    path = [f for f in files if os.path.basename(f) == "fixture-%s.csv" % name]
    if not path:
        errors.append("no CSV for sheet %r among %r" % (name, files)); continue
    rows = list(csv.reader(open(path[0], encoding="utf-8", newline="")))
    for s, c, r, is_num, text in exp["cells"]:
        if s != si: continue
        got = rows[r][c] if r < len(rows) and c < len(rows[r]) else None
        if is_num:
            ok = got is not None and abs(float(got) - float(text)) <= 1e-14 * max(1.0, abs(float(text)))
        else:
            # LibreOffice writes line breaks inside a CSV field as LF alone.
            ok = got == text.replace("\r\n", "\n")
        if not ok:
            errors.append("%s %d/%d: got %r expected %r" % (name, r, c, (got or "")[:60], text[:60]))
print("OK" if not errors else "\n".join(errors[:20]))
)PY";
    // Numbers pass within a relative 1e-14, and texts must match once CR/LF is turned into LF.
    EXPECT_EQ(RunPython(script, {Dir.File("csv"), expected}, &out), 0) << out;
    EXPECT_EQ(out, "OK\n");
}

// Part names in zip order, and selected parts' bytes, and the local headers.
const char* const kDumpScript = R"PY(
import struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
raw = open(sys.argv[1], "rb").read()
for info in z.infolist():
    sig, ver, flags, method = struct.unpack("<IHHH", raw[info.header_offset:info.header_offset + 10])
    crc, csize, usize, nlen, xlen = struct.unpack("<IIIHH", raw[info.header_offset + 14:info.header_offset + 30])
    print("%s ver=%d flags=%d method=%d extra=%d sizes_ok=%d attr=%x" % (info.filename, ver, flags, method, xlen,
          int(crc == info.CRC and csize == info.compress_size and usize == info.file_size), info.external_attr))
for name in sys.argv[2:]:
    print("--- " + name)
    print(z.read(name).decode("utf-8").replace("\r", "|"))
)PY";

// A small two-sheet workbook whose package is compared byte for byte. The dump lists each entry in
// zip order. For every entry the local header must show version 20, flags 0 and no extra field.
// Its CRC and sizes must match the central directory, and the external attributes must be 0x20.
// Each "|" in the part texts stands for the CR that the writer ends every line with.
TEST_F(XlsxWriterTest, GoldenPartsOfANewWorkbook) {
    std::string file = Dir.File("golden.xlsx");
    {
        TXLSDocument doc;
        doc.Filename = file;
        // The leading blank must come out with xml:space="preserve"; "a b" needs no preserve.
        doc.Items(0).SetAsString(0, 0, " a");
        doc.Items(0).SetAsString(1, 0, "a b");
        doc.Items(0).SetAsFloat(0, 4, 1.5);
        // Add returns the new sheet, and its only cell is C2, so its dimension is the single
        // reference "C2".
        doc.Add().SetAsFloat(2, 1, 7);
        doc.Write();
    }
    std::string out;
    ASSERT_EQ(RunPython(kDumpScript,
                        {file, "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "_rels/.rels", "xl/worksheets/sheet2.xml",
                         "xl/sharedStrings.xml", "[Content_Types].xml"},
                        &out),
              0)
        << out;
    // In the workbook relationships, styles take rId1 and the sheets take rId2 and rId3 in order,
    // followed by sharedStrings and theme. The sheet entries refer to those Ids. count="2" matches
    // the two distinct strings.
    const std::string expected =
        "docProps/core.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "docProps/app.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/styles.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/worksheets/sheet1.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/worksheets/sheet2.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/sharedStrings.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/workbook.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/theme/theme1.xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "[Content_Types].xml ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "_rels/.rels ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "xl/_rels/workbook.xml.rels ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
        "--- xl/workbook.xml\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" >|"
        "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"5246\" />|"
        "<workbookPr defaultThemeVersion=\"124226\" />|"
        "<sheets>|"
        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId2\" />|"
        "<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId3\" />|"
        "</sheets>|"
        "<calcPr calcId=\"125725\" />|"
        "</workbook>|\n"
        "--- xl/_rels/workbook.xml.rels\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" >|"
        "<Relationship Target=\"styles.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Id=\"rId1\" />|"
        "<Relationship Target=\"worksheets/sheet1.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Id=\"rId2\" />|"
        "<Relationship Target=\"worksheets/sheet2.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Id=\"rId3\" />|"
        "<Relationship Target=\"sharedStrings.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Id=\"rId4\" />|"
        "<Relationship Target=\"theme/theme1.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" Id=\"rId5\" />|"
        "</Relationships>|\n"
        "--- _rels/.rels\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" >|"
        "<Relationship Target=\"docProps/core.xml\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Id=\"rId1\" />|"
        "<Relationship Target=\"xl/workbook.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Id=\"rId2\" />|"
        "<Relationship Target=\"docProps/app.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Id=\"rId3\" />|"
        "</Relationships>|\n"
        "--- xl/worksheets/sheet2.xml\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" >|"
        "<dimension ref=\"C2\" />|"
        "<sheetData>|"
        "<row r=\"2\" ht=\"15\" >|"
        "<c r=\"C2\" >|<v>7</v>|</c>|"
        "</row>|"
        "</sheetData>|"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\" />|"
        "</worksheet>|\n"
        "--- xl/sharedStrings.xml\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" >|"
        "<si><t xml:space=\"preserve\" > a</t></si>|"
        "<si><t>a b</t></si>|"
        "</sst>|\n"
        "--- [Content_Types].xml\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>|"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\" >|"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />|"
        "<Default Extension=\"xml\" ContentType=\"application/xml\" />|"
        "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\" />|"
        "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\" />|"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" />|"
        "<Default Extension=\"png\" ContentType=\"image/png\" />|"
        "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\" />|"
        "<Default Extension=\"emf\" ContentType=\"image/x-emf\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\" PartName=\"/docProps/core.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\" PartName=\"/xl/workbook.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\" PartName=\"/docProps/app.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\" PartName=\"/xl/styles.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" PartName=\"/xl/worksheets/sheet1.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" PartName=\"/xl/worksheets/sheet2.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\" PartName=\"/xl/sharedStrings.xml\" />|"
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\" PartName=\"/xl/theme/theme1.xml\" />|"
        "</Types>|\n";
    EXPECT_EQ(out, expected);
}

// With no text cells there is no sharedStrings part and no relationship to it. The theme therefore
// moves up to rId3, after styles (rId1) and the one sheet (rId2).
TEST_F(XlsxWriterTest, NumbersOnlyWorkbookHasNoSharedStrings) {
    std::string file = Dir.File("numbers.xlsx");
    {
        TXLSDocument doc;
        doc.Filename = file;
        doc.Items(0).SetAsFloat(0, 0, 1);
        // Zero-based column 16383 and row 1048575 are XFD1048576, so the dimension spans
        // A1:XFD1048576.
        doc.Items(0).SetAsFloat(16383, 1048575, 2);  // the last cell of a sheet
        doc.Write();
    }
    std::string out;
    ASSERT_EQ(RunPython(kDumpScript, {file, "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"}, &out), 0) << out;
    EXPECT_NE(out.find("<dimension ref=\"A1:XFD1048576\" />|<sheetData>|<row r=\"1\" ht=\"15\" >|<c r=\"A1\" >|<v>1</v>|</c>|</row>|"
                       "<row r=\"1048576\" ht=\"15\" >|<c r=\"XFD1048576\" >|<v>2</v>|</c>|</row>|</sheetData>"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("sharedStrings"), std::string::npos) << out;
    EXPECT_NE(out.find("Target=\"theme/theme1.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" Id=\"rId3\""),
              std::string::npos)
        << out;
}

// Entry names are compared after turning "\" into "/" and ignoring case, so "DIR/a.TXT" clashes
// with "dir\A.txt". The error quotes the name as it was passed.
TEST_F(XlsxWriterTest, ZipStoresEmptyPartsAndRefusesDuplicates) {
    std::string file = Dir.File("plain.zip");
    {
        TXLSFileStream stream(file);
        TXLSZipArchive zip(stream);
        zip.BeginEntry("empty.txt");
        zip.EndEntry();
        zip.BeginEntry("dir\\A.txt");
        zip.Write("abc", 3);
        zip.EndEntry();
        try {
            zip.BeginEntry("DIR/a.TXT");
            FAIL() << "duplicate accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Duplicate file \"DIR/a.TXT\" in Zip");
        }
        zip.Close();
        // The archive is closed before its stream.
        stream.Close();
    }
    std::string out;
    // An empty entry is stored (method 0), while one with data is deflated (method 8). Both keep
    // the same clean local header.
    ASSERT_EQ(RunPython(kDumpScript, {file, "dir/A.txt"}, &out), 0) << out;
    EXPECT_EQ(out,
              "empty.txt ver=20 flags=0 method=0 extra=0 sizes_ok=1 attr=20\n"
              "dir/A.txt ver=20 flags=0 method=8 extra=0 sizes_ok=1 attr=20\n"
              "--- dir/A.txt\nabc\n");
}

// Number text is the shortest digit string that reads back as the same double. It uses a plain
// form down to 0.0001 and an exponent below that, with an upper-case E and no plus sign.
// 99999999999999.99 becomes "…98" because that is the nearest double's shortest form.
TEST(XlsxNumberText, ShortestExactDigitsAndExponents) {
    const std::pair<double, const char*> cases[] = {
        {0.0001, "0.0001"},       {0.00001, "1E-5"},        {987654321098765432.0, "9.876543210987654E17"},
        {1e15, "1E15"},           {1.5e-7, "1.5E-7"},       {-1234.5, "-1234.5"},
        {0.7, "0.7"},             {100, "100"},             {123456789012345.6, "123456789012345.6"},
        {99999999999999.99, "99999999999999.98"}, {0.1 + 0.2, "0.30000000000000004"}, {-2.5e-300, "-2.5E-300"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(XLSNumberText(v), text) << v;
}

// Every cell of a sheet written by the row writer's own number text reads as XLSNumberText:
// whatever the cell store keeps (small and large integers, cents, four decimals, doubles),
// at every digit count, signs included.
TEST_F(XlsxWriterTest, SheetNumbersAreTheNumberText) {
    // Includes negative zero, the smallest subnormal and a value near the top of the range.
    std::vector<double> values = {0, -0.0, 1e15, -1e15, 123456789012345.6, 1e300, 5e-324, 0.1 + 0.2};
    // Around every power of ten from 1 to 1e16 the values include neighbours, halves, cents and
    // four-decimal fractions, each with its negative.
    for (double p = 1; p <= 1e16; p *= 10)
        for (double v : {p - 1, p, p + 1, p * 2.5, p / 100 + 0.01, p / 10000 + 0.0001, p + 0.5, p * 1.234567})
            values.insert(values.end(), {v, -v});
    TXLSDocument doc;
    doc.Filename = Dir.File("numbers.xlsx");
    // Seven values per row, filled row by row, so the values appear in the sheet XML in this same
    // order.
    for (std::size_t i = 0; i < values.size(); ++i)
        doc.Items(0).SetAsFloat(static_cast<std::uint32_t>(i % 7), static_cast<std::uint32_t>(i / 7), values[i]);
    doc.Write();
    auto zip = TZipReader::OpenFile(doc.Filename);
    std::string xml = zip->ReadAll(*zip->Find("xl/worksheets/sheet1.xml"));
    std::size_t at = 0;
    for (double v : values) {
        // Each search starts after the previous </v>, pairing the i-th <v> element with values[i].
        std::size_t open = xml.find("<v>", at), close = xml.find("</v>", at);
        ASSERT_NE(close, std::string::npos) << v;
        EXPECT_EQ(xml.substr(open + 3, close - open - 3), XLSNumberText(v)) << v;
        at = close + 4;
    }
}

// Shared strings go out with the escapes and the preserve rule whether a text needs
// none (the fast path) or some; the bytes are fixed.
TEST_F(XlsxWriterTest, SharedStringItemsAreExact) {
    // Specials and escapes sit at various offsets, past 15 or 16 plain bytes and inside short and
    // long texts, so every case reaches both paths. A nullptr means the item is the text itself,
    // unchanged. An empty text is written as <t/>. A leading or trailing blank, newline or CR sets
    // xml:space="preserve". CR and control bytes become _xHHHH_, while tab stays literal. An
    // underscore that starts an escape-like sequence is itself escaped as _x005F_, and a byte that
    // is not UTF-8 becomes U+FFFD.
    const std::pair<std::string, const char*> cases[] = {
        {"plain", "<si><t>plain</t></si>"},
        {"sixteen bytes ok", "<si><t>sixteen bytes ok</t></si>"},
        {Repeat("abcdefgh", 200), nullptr},  // 1600 bytes: beyond the short path
        {"", "<si><t/></si>"},
        {" lead", "<si><t xml:space=\"preserve\" > lead</t></si>"},
        {"trail\n", "<si><t xml:space=\"preserve\" >trail\n</t></si>"},
        {"\rcr", "<si><t xml:space=\"preserve\" >_x000D_cr</t></si>"},
        {"0123456789abcde&<>\"'", "<si><t>0123456789abcde&amp;&lt;&gt;&quot;&apos;</t></si>"},
        {"0123456789abcdef_x0041_", "<si><t>0123456789abcdef_x005F_x0041_</t></si>"},
        {"snake_case", "<si><t>snake_case</t></si>"},
        {"tab\there\x01", "<si><t>tab\there_x0001_</t></si>"},
        {"\xC3\x9C" "ber \xE6\x97\xA5 0123456789", "<si><t>\xC3\x9C" "ber \xE6\x97\xA5 0123456789</t></si>"},
        {"bad \xFF byte", "<si><t>bad \xEF\xBF\xBD byte</t></si>"},
    };
    TXLSDocument doc;
    doc.Filename = Dir.File("strings.xlsx");
    std::string expected;
    std::uint32_t row = 0;
    for (const auto& [text, xml] : cases) {
        doc.Items(0).SetAsString(0, row++, text);
        expected += xml ? xml : "<si><t>" + text + "</t></si>";
        // Every <si> item is followed by a CR.
        expected += "\r";
    }
    doc.Write();
    auto zip = TZipReader::OpenFile(doc.Filename);
    std::string sst = zip->ReadAll(*zip->Find("xl/sharedStrings.xml"));
    // Everything from the first item up to the closing tag, which leaves out the declaration and
    // the count.
    std::size_t from = sst.find("<si>"), to = sst.rfind("</sst>");
    ASSERT_NE(from, std::string::npos) << sst;
    EXPECT_EQ(sst.substr(from, to - from), expected);
}

// 32768 four-byte characters make 131072 bytes. The write must throw with this exact message,
// while the 98301-byte text of the fixture goes through.
TEST_F(XlsxWriterTest, OverlongTextStopsTheWrite) {
    TXLSDocument doc;
    doc.Filename = Dir.File("long.xlsx");
    doc.Items(0).SetAsString(0, 0, Repeat("\xF0\x9F\x98\x80", 32768));  // 131072 bytes
    try {
        doc.Write();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Write XML buffer owerflow");
    }
}

// File-system failures reach the caller with the system's reason.
TEST_F(XlsxWriterTest, FileSystemErrorsAreRaised) {
    std::string readOnly = Dir.File("readonly.xlsx");
    WriteFile(readOnly, "x");
    // The file is made read-only so that opening it for writing is refused.
    chmod(readOnly.c_str(), 0444);
    struct TCase {
        std::string Path;
        std::string Reason;
        bool Skip;
    } cases[] = {
        {Dir.File("missing/folder/out.xlsx"), "No such file or directory", false},
        {Dir.Path(), "is a folder, not a file", false},
        {readOnly, "Permission denied", geteuid() == 0},  // root writes anyway
        {"/dev/full", "No space left on device", !std::filesystem::exists("/dev/full")},
    };
    for (const auto& c : cases) {
        if (c.Skip) continue;
        TXLSDocument doc;
        doc.Filename = c.Path;
        doc.Items(0).SetAsString(0, 0, "x");
        try {
            doc.Write();
            ADD_FAILURE() << c.Path << ": no error";
        } catch (const EInOutError& e) {
            // The message must hold both the system's reason and the path.
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Path), std::string::npos) << e.what();
        }
    }
}

// A new file written while it fills writes its shared strings ahead too, while the table
// only grows; a text freed on the way, or a hole left before (either slot may take another
// text later), sends the part back to being written from the table at the end. Either way
// the package holds the same parts with the same bytes as the workbook written at the end;
// the part written ahead starts with the stored block of its declaration and count.
TEST_F(XlsxWriterTest, SharedStringsWrittenAheadAreTheSameBytes) {
    // The odd texts are the troublesome ones: empty, blanks, XML specials, an escape look-alike,
    // multibyte, control byte, CR/LF, a 1500-byte text and an invalid byte.
    const std::string odd[] = {"", " lead", "trail ", "a&b<c>\"'", "_x0041_", "\xC3\xB1and\xC3\xBA \xE2\x82\xAC",
                               "\x01ctl", "line\nbreak\r", std::string(1500, 'y'), "bad \xFF byte"};
    struct TCase {
        const char* Name;
        std::uint32_t FreeAt, FreedCell;  // the row at which a cell's text is freed (0: none)
        const char* Expected;
    };
    // 3000 unique texts, 37 pooled, the odd ones with and without their numbers; a freed
    // text's slot goes to the next new text.
    const TCase cases[] = {
        {"grows", 0, 0, "4047 stored start\n"},
        {"freed", 2100, 2050, "4046 deflated start\n"},       // within a piece not yet handed over
        {"hole", 499, 10, "4046 deflated start\n"},           // just before the first piece goes
    };
    for (const TCase& c : cases) {
        for (bool stream : {false, true}) {
            TXLSDocument doc;
            // Each case is written twice, once filled whole and once streamed, and the two
            // packages must be identical.
            doc.Filename = Dir.File(std::string(c.Name) + (stream ? "-stream" : "-whole") + ".xlsx");
            // A streamed write has to be started before any cell is set.
            if (stream) doc.BeginStreamedWrite();
            TXLSWorksheet& sheet = doc.Items(0);
            for (std::uint32_t r = 0; r < 3000; ++r) {
                sheet.SetAsString(0, r, "unique " + std::to_string(r));
                sheet.SetAsString(1, r, "pooled " + std::to_string(r % 37));
                sheet.SetAsString(2, r, odd[r % std::size(odd)] + (r % 3 ? "" : std::to_string(r)));
                sheet.SetAsFloat(3, r, r * 0.5);
                // Replacing a text cell with a number frees its text. In "freed" row 2050 loses
                // its text at row 2100. In "hole" row 10 loses its text at row 499, just before
                // the first hand-over.
                if (c.FreeAt && r == c.FreeAt) sheet.SetAsFloat(0, c.FreedCell, 1);
                // Rows are handed over after every 500 rows, at r = 499, 999 and so on.
                if (stream && r % 500 == 499) doc.StreamRows(sheet, 4);
            }
            doc.Write();
        }
        std::string out;
        ASSERT_EQ(RunPython(R"PY(
import sys, struct, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
assert a.namelist() == b.namelist(), (a.namelist(), b.namelist())
for n in a.namelist():
    assert a.read(n) == b.read(n), n
i = b.getinfo('xl/sharedStrings.xml')
raw = open(sys.argv[2], 'rb').read()
at = i.header_offset + 30 + sum(struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30]))
print(a.read('xl/sharedStrings.xml').count(b'<si>'), 'stored start' if raw[at] & 7 == 0 else 'deflated start')
)PY",
                            {Dir.File(std::string(c.Name) + "-whole.xlsx"), Dir.File(std::string(c.Name) + "-stream.xlsx")},
                            &out),
                  0)
            << c.Name << ": " << out;
        // The script checks that both packages have the same names and bytes. It then reads the
        // first byte of the streamed file's sharedStrings data: low three bits of 0 mean a stored
        // block that is not final, as the shared strings written ahead begin.
        EXPECT_EQ(out, c.Expected) << c.Name;
    }
}

TEST_F(XlsxWriterTest, WorkbookWithoutSheetsIsRefused) {
    TXLSDocument doc;
    doc.Filename = Dir.File("none.xlsx");
    // Removes the only sheet, leaving nothing to write, so Write must throw.
    doc.Delete(0, 1);
    EXPECT_THROW(doc.Write(), Exception);
}

}  // namespace

// The start of a part written last into the room kept for it: plain deflate blocks of
// exactly the room's size that inflate to the text, whatever the remainder.
TEST(XlsxZip, StoredBlocksFillTheRoomExactly) {
    // Lengths of 0, 7, 300 and 70000 bytes; 70000 needs two stored blocks because one holds at
    // most 65535. For 300, least is 300 + 5 + 13 = 318. Every room from least to least + 11 must
    // be filled exactly.
    for (std::size_t length : {0u, 7u, 300u, 70000u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        std::size_t least = length + 5 * (length / 65535 + 1) + 13;
        for (std::size_t room = least; room < least + 12; ++room) {
            std::string blocks;
            ASSERT_TRUE(TXLSZipArchive::StoredBlocks(text, room, blocks)) << length << " " << room;
            ASSERT_EQ(blocks.size(), room);
            // StoredBlocks itself must end with a block that is not final, which is why the final
            // block is added here.
            blocks += std::string("\x03\x00", 2);  // the final empty block
            z_stream z{};
            // -15 selects raw deflate with no zlib header, as inside a zip entry.
            ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
            std::string out(length + 16, '\0');
            z.next_in = reinterpret_cast<Bytef*>(blocks.data());
            z.avail_in = static_cast<uInt>(blocks.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << length << " " << room;
            // All input is consumed, so the blocks make exactly room bytes with no padding after
            // them.
            EXPECT_EQ(z.avail_in, 0u);
            out.resize(z.total_out);
            EXPECT_EQ(out, text);
            inflateEnd(&z);
        }
    }
    std::string blocks;
    // Eleven bytes of room cannot hold "abc" in stored blocks, so StoredBlocks returns false.
    EXPECT_FALSE(TXLSZipArchive::StoredBlocks("abc", 3 + 5 + 3, blocks));  // no way to make 3 bytes more
}

namespace {
// Whether the upper halves of the vector registers (AVX, AVX-512) are in use on this
// thread; nothing where the processor cannot tell.
std::optional<bool> UpperVectorsInUse() {
#if defined(__x86_64__)
    // Leaf 1's OSXSAVE bit says whether XGETBV is usable at all. Leaf 0xD, subleaf 1, EAX bit 2
    // says whether XGETBV with ECX = 1 (the in-use state) is supported.
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return std::nullopt;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2))) return std::nullopt;
    unsigned lo, hi;
    // With ECX = 1, XGETBV returns the in-use bitmap.
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    // Bit 2 is the upper halves of the AVX registers and bit 6 the upper 256 bits of the AVX-512
    // registers.
    return (lo & ((1u << 2) | (1u << 6))) != 0;
#else
    return std::nullopt;
#endif
}
}  // namespace

// ISA-L returns with the upper vector registers in use, which slows every later SSE
// instruction of the thread many times over. The code after the zip's own calls (the
// shared strings after a sheet written ahead, a part's parser fed by the reader) must
// find them cleared.
TEST(XlsxZip, VectorRegistersAreClearAfterTheZipCode) {
    std::string text;
    // About 600000 bytes of sheet-like XML, large enough for the vector code paths.
    for (int i = 0; text.size() < 600000; ++i) text += "<c r=\"A" + std::to_string(i) + "\" >\r<v>" + std::to_string(i * 7) + "</v>\r</c>\r";
    // The CRC result is thrown away; the call is only there for what it leaves in the vector
    // registers.
    auto dirty = [&] { crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(text.data()), text.size()); };
    dirty();
    std::optional<bool> inUse = UpperVectorsInUse();
    // When the state cannot be read, or ISA-L left the registers clear, there is nothing to check.
    if (!inUse || !*inUse) GTEST_SKIP() << "ISA-L leaves the vector registers clear on this processor";

    TempDir dir;
    const std::string path = dir.File("v.zip");
    {
        TXLSFileStream file(path);
        TXLSZipArchive zip(file);
        zip.BeginEntry("a.xml", 64);
        zip.Write(text.data(), text.size());
        // The registers are dirtied again right before EndEntryWithPrefix, so the check below sees
        // only what the zip code leaves behind.
        dirty();
        // The prefix is supplied only at the end, yet it comes first in the entry, as the
        // read-back below confirms.
        zip.EndEntryWithPrefix("<x>");
        EXPECT_EQ(UpperVectorsInUse(), false) << "after a part whose start is written last";
        zip.ListEntry("a.xml");
        zip.Close();
        file.Close();
    }
    auto reader = TZipReader::OpenFile(path);
    std::string back;
    bool anyInUse = false;
    // The registers are dirtied before reading, and the sink checks them on every chunk it
    // receives.
    dirty();
    reader->Read(*reader->Find("a.xml"), [&](const char* data, std::size_t size) {
        // An unknown state also counts as in use, so the test cannot pass on a state it could not
        // read.
        anyInUse = anyInUse || UpperVectorsInUse() != false;
        back.append(data, size);
    });
    EXPECT_FALSE(anyInUse) << "in the reader's sink";
    // The prefix supplied last reads back ahead of the text.
    EXPECT_EQ(back, "<x>" + text);
}
