// Exports into workbooks that already exist: what the user's file keeps, what it asks of
// the spreadsheet program, and what other readers make of the strings.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "base/Exception.h"
#include "support/TestSupport.h"
#include "workbook/Xc12DataSST.h"
#include "workbook/Xc12Manager.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSTypes.h"

using namespace testsupport;

namespace {
TXLSDocument& Open(TXLSDocument& doc, const std::string& path) {
    doc.Filename = path;
    doc.Read();
    return doc;
}

void SaveAs(TXLSDocument& doc, const std::string& path) {
    doc.Filename = path;
    doc.Write();
}

std::string Python(const char* script, const std::vector<std::string>& args) {
    std::string out;
    EXPECT_EQ(RunPython(script, args, &out), 0) << out;
    return out;
}

// A workbook with its texts in a shared-strings part: sheet "S", A1 = text.
void WriteWithSharedString(const std::string& path, const std::string& text) {
    TXLSDocument doc;
    if (doc.Count() == 0) doc.Insert(0, 1);
    doc.Items(0).SetName("S");
    doc.Items(0).SetAsString(0, 0, text);
    SaveAs(doc, path);
}
}  // namespace

// A cell with a style of its own keeps it when a value is written into it; a new cell of
// the styled column takes the column's style.
TEST(ExistingWorkbook, WrittenCellsKeepTheirOwnStyle) {
    TempDir dir;
    std::string in = dir.File("in.xlsx"), out = dir.File("out.xlsx");
    Python(R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S"
ws.column_dimensions["A"].font = Font(bold=True)
ws["A1"] = "head"
ws["A2"] = "old"
ws["A2"].font = Font(italic=True)
wb.save(sys.argv[1])
)PY",
           {in});
    TXLSDocument doc;
    Open(doc, in);
    TXLSWorksheet* s = doc.SheetByName("S");
    ASSERT_TRUE(s);
    s->SetAsString(0, 1, "new");
    s->SetAsString(0, 2, "fresh");
    SaveAs(doc, out);
    EXPECT_EQ(Python(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
print(ws["A2"].value, ws["A2"].font.i, ws["A2"].font.b, ws["A3"].value, ws["A3"].font.b)
)PY",
                     {out}),
              "new True False fresh True\n");
}

// Inside "si" and "r" nothing stands between the tags, so a streaming reader gets the
// strings without line breaks; the rest of the part keeps its line ends.
TEST(ExistingWorkbook, SharedStringsHaveNoBlanksBetweenTheirTags) {
    TempDir dir;
    std::string in = dir.File("in.xlsx"), out = dir.File("out.xlsx");
    // A rich text laid out over several lines, as some programs write it.
    std::string made = dir.File("made.xlsx");
    WriteWithSharedString(made, "RICH");
    Python(R"PY(
import sys, re, zipfile
src = zipfile.ZipFile(sys.argv[1])
dst = zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED)
rich = '<si>\n  <r><rPr><b/></rPr><t>Bold</t></r>\n  <r>\n<t xml:space="preserve"> plain </t></r>\n</si>'
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/sharedStrings.xml":
        data, n = re.subn(rb"<si>\s*<t>RICH</t>\s*</si>", rich.encode(), data)
        assert n == 1, data
    dst.writestr(item, data)
dst.close()
)PY",
           {made, in});
    TXLSDocument doc;
    Open(doc, in);
    TXLSWorksheet* s = doc.SheetByName("S");
    ASSERT_TRUE(s);
    s->SetAsString(0, 1, "Ada Lovelace");
    s->SetAsString(0, 2, " edge ");
    SaveAs(doc, out);
    EXPECT_EQ(Python(R"PY(
import sys, re, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").decode()
sis = re.findall(r"<si>(.*?)</si>", xml, re.S)
bad = [si for si in sis if re.search(r">\s+<", re.sub(r"<t[^>]*>.*?</t>", "<t/>", si, flags=re.S))]
print(len(sis), bad, "</si>\r" in xml)
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
print(repr(ws["A1"].value), repr(ws["A2"].value), repr(ws["A3"].value))
)PY",
                     {out}),
              "3 [] True\n'Bold plain ' 'Ada Lovelace' ' edge '\n");
}

// An insert that finds no free sheet name fails and leaves the sheet positions of the
// defined names and the active tab as they were.
TEST(ExistingWorkbook, FailedInsertLeavesSheetPositionsAlone) {
    TempDir dir;
    int sheets = 0;
    {
        TXLSDocument made;
        made.Insert(0, 1002);
        sheets = made.Count();
        // Every name an insert could propose is taken.
        for (int i = 0; i < sheets; ++i) made.Items(i).SetName("Sheet" + std::to_string(sheets + 1 + i));
        SaveAs(made, dir.File("many.xlsx"));
    }
    TXLSDocument doc;
    Open(doc, dir.File("many.xlsx"));
    ASSERT_EQ(doc.Count(), sheets);
    TXc12WorkbookSettings& s = doc.Manager().Workbook;
    s.Read = true;
    s.BeforeSheets = "<bookViews><workbookView activeTab=\"3\"/></bookViews>";
    s.AfterSheets = "<definedNames><definedName name=\"a\" localSheetId=\"2\">X!A1</definedName></definedNames>";
    const TXc12WorkbookSettings before = s;
    EXPECT_EQ(ErrorOf([&] { doc.Insert(0, 1); }), "Can not create unique worksheet name");
    EXPECT_EQ(doc.Count(), sheets);
    EXPECT_EQ(s.BeforeSheets, before.BeforeSheets);
    EXPECT_EQ(s.AfterSheets, before.AfterSheets);
    EXPECT_EQ(doc.Items(3).Index(), 3);
}

namespace {
// Rewrites one part of a package (python: the part's bytes in "data", the new bytes
// back in "data").
std::string PatchPart(const std::string& in, const std::string& out, const std::string& part, const std::string& code) {
    std::string script = R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
dst = zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED)
extra = {}
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == sys.argv[3]:
)PY";
    // The patch, indented into the loop.
    std::string indented;
    size_t b = 0;
    while (b < code.size()) {
        size_t e = code.find('\n', b);
        if (e == std::string::npos) e = code.size();
        indented += "        " + code.substr(b, e - b) + "\n";
        b = e + 1;
    }
    script += indented + R"PY(    dst.writestr(item, data)
for name, data in extra.items():
    dst.writestr(name, data)
dst.close()
)PY";
    return Python(script.c_str(), {in, out, part});
}

const char* kTwoSheets = R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
d = wb.active
d.title = "Data"
d["A1"] = 1
d["A2"] = "text"
s = wb.create_sheet("Sum")
s["A1"] = "=Data!A1*2"
s["A2"] = "other"
s["B3"] = 7
wb.save(sys.argv[1])
)PY";
}  // namespace

// A read workbook written with changed cells asks for a full recalculation on open, so
// formulas on other sheets show results of the new values.
TEST(ExistingWorkbook, FormulaResultsAreRecalculatedOnOpen) {
    TempDir dir;
    std::string made = dir.File("made.xlsx"), mid = dir.File("mid.xlsx"), in = dir.File("in.xlsx"),
                out = dir.File("out.xlsx");
    Python(kTwoSheets, {made});
    // The formula's result as the last save left it, and no request to recalculate.
    PatchPart(made, mid, "xl/workbook.xml",
              "data = data.replace(b' fullCalcOnLoad=\"1\"', b'')\nassert b'<calcPr' in data");
    PatchPart(mid, in, "xl/worksheets/sheet2.xml",
              "data = data.replace(b'<f>Data!A1*2</f><v></v>', b'<f>Data!A1*2</f><v>2</v>')\n"
              "data = data.replace(b'<f>Data!A1*2</f><v/>', b'<f>Data!A1*2</f><v>2</v>')\n"
              "assert b'<v>2</v>' in data, data");
    TXLSDocument doc;
    Open(doc, in);
    doc.SheetByName("Data")->SetAsFloat(0, 0, 21);
    SaveAs(doc, out);
    EXPECT_EQ(Python("import sys, zipfile, re\n"
                     "x = zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml').decode()\n"
                     "print(re.findall(r'<calcPr[^>]*>', x))\n",
                     {out}),
              "['<calcPr fullCalcOnLoad=\"1\" calcId=\"124519\"/>']\n");
    // The formula goes without its old result, which LibreOffice would show as it is (it does
    // not recalculate on load by default); gnumeric computes the new one.
    EXPECT_EQ(Python("import sys, zipfile, re\n"
                     "x = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet2.xml').decode()\n"
                     "print(re.findall(r'<c r=\"A1\"[^>]*>.*?</c>', x, re.S))\n",
                     {out}),
              "['<c r=\"A1\" >\\r<f>Data!A1*2</f>\\r</c>']\n");
    if (testsupport::Run("command -v ssconvert >/dev/null 2>&1") == 0) {
        auto shown = [&](const std::string& file) {
            const std::string text = dir.File("sum.txt");
            testsupport::Run("ssconvert --export-type=Gnumeric_stf:stf_assistant -O sheet=Sum " + ShellQuote(file) + " " +
                             ShellQuote(text) + " >/dev/null 2>&1");
            std::string t = ReadFile(text);
            return t.substr(0, t.find(','));
        };
        EXPECT_EQ(shown(in), "2");    // the kept result, as the file asks
        EXPECT_EQ(shown(out), "42");  // computed from the new value
    }
    // Without calculation properties, they are added where the schema places them.
    PatchPart(out, mid, "xl/workbook.xml",
              "import re\ndata = re.sub(rb'<calcPr[^>]*>', b'', data)\n"
              "data = data.replace(b'</workbook>', b'<fileRecoveryPr repairLoad=\"1\"/></workbook>')");
    TXLSDocument again;
    Open(again, mid);
    SaveAs(again, out);
    EXPECT_EQ(Python("import sys, zipfile, re\n"
                     "x = zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml').decode()\n"
                     "print(re.findall(r'<calcPr[^>]*><fileRecoveryPr', x))\n",
                     {out}),
              "['<calcPr fullCalcOnLoad=\"1\"/><fileRecoveryPr']\n");
}

// A macro-enabled workbook stays one: its workbook content type is kept with its macros.
TEST(ExistingWorkbook, MacroEnabledWorkbookKeepsItsType) {
    TempDir dir;
    std::string made = dir.File("made.xlsx"), in = dir.File("in.xlsm"), out = dir.File("out.xlsm");
    Python(kTwoSheets, {made});
    PatchPart(made, in, "[Content_Types].xml",
              "data = data.replace(b'spreadsheetml.sheet.main+xml', b'NOT')\n"
              "data = data.replace(b'application/vnd.openxmlformats-officedocument.NOT', "
              "b'application/vnd.ms-excel.sheet.macroEnabled.main+xml')\n"
              "data = data.replace(b'<Default Extension=\"xml\"', "
              "b'<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/><Default Extension=\"xml\"')\n"
              "assert b'macroEnabled' in data\n"
              "extra['xl/vbaProject.bin'] = b'not really a macro project'");
    TXLSDocument doc;
    Open(doc, in);
    doc.SheetByName("Data")->SetAsString(0, 1, "changed");
    SaveAs(doc, out);
    EXPECT_EQ(Python("import sys, zipfile, re\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "ct = z.read('[Content_Types].xml').decode()\n"
                     "print(re.findall(r'<Override[^>]*PartName=\"/xl/workbook.xml\"[^>]*>', ct))\n"
                     "print('xl/vbaProject.bin' in z.namelist())\n",
                     {out}),
              "['<Override ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\" "
              "PartName=\"/xl/workbook.xml\" />']\nTrue\n");
}

// Rows of a sheet the export does not touch keep exactly their attributes: no height
// is added to a row that had none.
TEST(ExistingWorkbook, UntouchedRowsKeepTheirAttributes) {
    TempDir dir;
    std::string in = dir.File("in.xlsx"), out = dir.File("out.xlsx");
    Python(kTwoSheets, {in});
    TXLSDocument doc;
    Open(doc, in);
    doc.SheetByName("Data")->SetAsString(0, 2, "new");
    SaveAs(doc, out);
    EXPECT_EQ(Python("import sys, zipfile, re\n"
                     "def rows(f, part):\n"
                     "    return re.findall(r'<row [^>]*>', zipfile.ZipFile(f).read(part).decode())\n"
                     "a, b = rows(sys.argv[1], 'xl/worksheets/sheet2.xml'), rows(sys.argv[2], 'xl/worksheets/sheet2.xml')\n"
                     "strip = lambda rs: [re.sub(r'\\s*spans=\"[^\"]*\"', '', r).replace(' >', '>') for r in rs]\n"
                     "print(strip(a) == strip(b), strip(b))\n",
                     {in, out}),
              "True ['<row r=\"1\">', '<row r=\"2\">', '<row r=\"3\">']\n");
}

// Shared strings in UTF-16 are refused by the part's name instead of failing on the
// first cell that refers to one.
TEST(ExistingWorkbook, Utf16SharedStringsAreRefusedByName) {
    TempDir dir;
    std::string made = dir.File("made.xlsx"), in = dir.File("in.xlsx");
    WriteWithSharedString(made, "text");
    PatchPart(made, in, "xl/sharedStrings.xml",
              "data = data.decode('utf-8').replace('UTF-8', 'UTF-16').replace('utf-8', 'UTF-16').encode('utf-16')");
    TXLSDocument doc;
    EXPECT_EQ(ErrorOf([&] { Open(doc, in); }),
              "The shared strings part \"xl/sharedStrings.xml\" is UTF-16 text, which can not be read: save the "
              "workbook again in a spreadsheet program.");
}

// Numbers of read cells are parsed the same whatever the program's locale (the window
// mode sets one; in a German one strtod stops at the decimal point).
TEST(ExistingWorkbook, NumbersParseWithoutTheLocale) {
    TempDir dir;
    ASSERT_EQ(testsupport::Run("localedef -i de_DE -f UTF-8 " + ShellQuote(dir.File("de_DE.UTF-8")) + " >/dev/null 2>&1"), 0);
    setenv("LOCPATH", dir.Path().c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    EXPECT_EQ(std::strtod("+1.5", nullptr), 1.0);  // the locale is in force
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"+1.5", true, 1.5}, {" 2.25", true, 2.25}, {"\t-0.5e1", true, -5}, {"+-1", false, 0}, {"1,5", true, 1}};
    for (const auto& c : cases) {
        double d = 0;
        EXPECT_EQ(XLSParseNumber(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

// A column of new texts is appended to the shared strings without lookups, so a text it
// repeats later has two slots. Every reader shows the cells' texts; re-opened, the file
// takes more rows of those texts and is written again.
TEST(ExistingWorkbook, TextsHeldTwiceReadBackAsTheSameCells) {
    TempDir dir;
    std::string first = dir.File("first.xlsx"), again = dir.File("again.xlsx");
    const std::uint32_t repeatFrom = TXc12DataSST::kWarmup + 64;  // column A appends by then
    auto put = [&](TXLSWorksheet& s, std::uint32_t from, std::uint32_t to) {
        std::vector<std::string> texts;
        for (std::uint32_t r = from; r < to; ++r) {
            texts.push_back("id" + std::to_string(r < repeatFrom ? r : (r - repeatFrom) % 64));
            texts.push_back("p" + std::to_string(r % 50));
        }
        std::vector<TXLSWorksheet::TCellValue> values;
        for (std::uint32_t r = from; r < to; ++r)
            for (std::uint32_t c = 0; c < 2; ++c) values.push_back({c, r, true, 0, texts[2 * (r - from) + c]});
        for (std::size_t k = 0; k < values.size(); k += 8) s.SetValues(&values[k], std::min<std::size_t>(8, values.size() - k));
    };
    {
        TXLSDocument doc;
        doc.Items(0).SetName("S");
        put(doc.Items(0), 0, repeatFrom + 64);
        SaveAs(doc, first);
    }
    {
        TXLSDocument doc;
        Open(doc, first);
        put(*doc.SheetByName("S"), repeatFrom + 64, repeatFrom + 128);
        SaveAs(doc, again);
    }
    // ssconvert and LibreOffice as CSV, openpyxl directly; the expected texts as above.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) + " ssconvert " +
                                   ShellQuote(first) + " gnumeric.csv >/dev/null 2>&1 && HOME=" + ShellQuote(dir.Path()) +
                                   " soffice -env:UserInstallation=file://" + dir.Path() +
                                   "/lo-profile --headless --convert-to csv --outdir lo " + ShellQuote(first) +
                                   " >/dev/null 2>&1"),
              0);
    EXPECT_EQ(Python(R"PY(
import csv, re, sys, zipfile, openpyxl
first, again, folder, repeat_from = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def expected(rows):
    return [["id%d" % (r if r < repeat_from else (r - repeat_from) % 64), "p%d" % (r % 50)] for r in range(rows)]
def slots(f):
    sis = re.findall(r"<si>.*?</si>", zipfile.ZipFile(f).read("xl/sharedStrings.xml").decode(), re.S)
    return len(sis) - len(set(sis))
def cells(f):
    return [list(row) for row in openpyxl.load_workbook(f, read_only=True)["S"].iter_rows(values_only=True)]
def csv_rows(f):
    return list(csv.reader(open(f, encoding="utf-8", newline="")))
print(slots(first), slots(again))
print(cells(first) == expected(repeat_from + 64), cells(again) == expected(repeat_from + 128))
print(csv_rows(folder + "/gnumeric.csv") == expected(repeat_from + 64), csv_rows(folder + "/lo/first.csv") == expected(repeat_from + 64))
)PY",
                     {first, again, dir.Path(), std::to_string(repeatFrom)}),
              "64 64\nTrue True\nTrue True\n");
}
