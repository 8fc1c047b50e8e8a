// Reading existing .xlsx workbooks made by other programs.
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "support/TestSupport.h"
#include "workbook/NativeExcelObject.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSReadXLSX.h"

using namespace testsupport;

namespace {

// A workbook as users keep them: several sheets, number formats, fonts and
// fills, widths, merged cells, a frozen pane, formulas, a defined name, a
// comment, a chart, a hidden sheet, and the sheet "T" an export replaces.
const char* kMakeWorkbook = R"PY(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill
from openpyxl.comments import Comment
from openpyxl.chart import BarChart, Reference
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Report"
ws.append(["Region", "Q1", "Q2", "Total"])
for i, (r, a, b) in enumerate([("North", 10.5, 20.25), ("South", 7, 8), ("East & <West>", 1234567.891, -3)], start=2):
    ws.append([r, a, b, "=SUM(B%d:C%d)" % (i, i)])
ws["A1"].font = Font(bold=True, color="FF0000", size=14)
ws["B1"].fill = PatternFill("solid", fgColor="FFFF00")
for c in ("B2", "B3", "B4"):
    ws[c].number_format = "#,##0.00"
ws.column_dimensions["A"].width = 25
ws.merge_cells("A6:D6")
ws["A6"] = "Merged note"
ws.freeze_panes = "B2"
ws["A2"].comment = Comment("A comment", "Tester")
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4), titles_from_data=True)
ws.add_chart(chart, "F2")
wb.defined_names.append(DefinedName("Totals", attr_text="Report!$D$2:$D$4"))
t = wb.create_sheet("T")
t.append(["old", "header"])
t.append([1, 2])
m = wb.create_sheet("Misc")
m["A1"] = True
m["B1"] = 0.1234567890123456
m["C1"] = " padded "
m["D1"] = "=Report!D2*2"
h = wb.create_sheet("Hidden")
h.sheet_state = "hidden"
h["A1"] = "secret"
wb.create_sheet("Empty")
cs = wb.create_chartsheet("ChartSheet")
pie = BarChart()
pie.add_data(Reference(ws, min_col=3, min_row=1, max_row=4), titles_from_data=True)
cs.add_chart(pie)
wb.save(sys.argv[1])
)PY";

// The workbook above as openpyxl writes it (inline strings) and as
// LibreOffice writes it back (shared strings, custom properties); made once.
class XLSReadXLSX : public ::testing::Test {
protected:
    // Builds both shared inputs once for the suite. Python writes openpyxl.xlsx, then soffice
    // converts it back to xlsx. The result keeps the input's base name, so it is written to the lo
    // subdirectory and then moved to libreoffice.xlsx. A failed step stops the setup with the
    // captured output.
    static void SetUpTestSuite() {
        Dir = new TempDir();
        std::string out;
        ASSERT_EQ(RunPython(kMakeWorkbook, {Dir->File("openpyxl.xlsx")}, &out), 0) << out;
        // The conversion writes into this directory, so it must exist before soffice runs.
        testsupport::Run("mkdir -p " + ShellQuote(Dir->File("lo")));
        // The private UserInstallation profile inside the temp directory keeps soffice from using
        // the desktop user's profile; all of its output is discarded, so only the exit code is
        // checked.
        std::string cmd = "cd " + ShellQuote(Dir->Path()) + " && soffice -env:UserInstallation=file://" + Dir->File("profile") +
                          " --headless --convert-to xlsx --outdir lo openpyxl.xlsx >/dev/null 2>&1";
        ASSERT_EQ(testsupport::Run(cmd), 0);
        ASSERT_EQ(testsupport::Run("mv " + ShellQuote(Dir->File("lo/openpyxl.xlsx")) + " " + ShellQuote(Dir->File("libreoffice.xlsx"))), 0);
    }
    // Frees the shared directory after the last test and clears the pointer, so no test can reach
    // a deleted object.
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
    }
    // Paths of the two generated workbooks; both are only valid between suite setup and teardown.
    static std::string OpenPyXl() { return Dir->File("openpyxl.xlsx"); }
    static std::string LibreOffice() { return Dir->File("libreoffice.xlsx"); }
    static TempDir* Dir;
};
TempDir* XLSReadXLSX::Dir = nullptr;

using testsupport::ErrorOf;

}  // namespace

// Runs the same expectations on both files. Where the two writers differ, the check depends on
// which file is being read.
TEST_F(XLSReadXLSX, ReadsSheetsCellsFormulasAndKeepsTheRest) {
  for (const std::string& file : {OpenPyXl(), LibreOffice()}) {
    SCOPED_TRACE(file);

    TXLSDocument doc;
    doc.Filename = file;
    doc.Read();
    // Six sheets in workbook order: Report, T, Misc, Hidden, Empty and ChartSheet; the empty
    // worksheet and the chart sheet still count.
    ASSERT_EQ(doc.Count(), 6);
    // A chart sheet is kept whole (LibreOffice turns it into a worksheet with a drawing).
    EXPECT_EQ(doc.Items(5).Data().KeptSheetRelId.empty(), file == LibreOffice());
    EXPECT_EQ(doc.Items(0).Name(), "Report");
    EXPECT_EQ(doc.Items(1).Name(), "T");
    // Index 3 is "Hidden", whose sheet_state was set to hidden.
    EXPECT_EQ(doc.Items(3).Data().Visibility, TXc12Visibility::Hidden);
    TXLSWorksheet& r = doc.Items(0);
    // Worksheet access is zero-based (column, row), so (0, 3) is A4, the row whose region text
    // holds the characters that XML must escape.
    EXPECT_EQ(r.GetAsString(0, 0), "Region");
    EXPECT_EQ(r.GetAsString(0, 3), "East & <West>");
    EXPECT_EQ(std::get<double>(r.GetAsVariant(1, 1)), 10.5);
    // The last used cell is the merged note in A6 and the widest row ends in column D, giving
    // zero-based 5 and 3; the empty fifth row does not shorten this.
    EXPECT_EQ(r.LastRow(), 5);
    EXPECT_EQ(r.LastCol(), 3);
    TXLSCell c;
    // D2 holds "=SUM(B2:C2)"; the model stores the formula text without the leading "=".
    ASSERT_TRUE(r.GetCell(3, 1, c));
    ASSERT_EQ(c.Type, TXLSCellType::Formula);
    EXPECT_EQ(r.Data().Cells.Formula(3, 1)->Formula, "SUM(B2:C2)");
    // The same cell object is reused for B2; its Style is checked against the style sheet further
    // down, so this must stay the last GetCell before that check.
    ASSERT_TRUE(r.GetCell(1, 1, c));
    EXPECT_NE(c.Style, 0);   // the number format
    // Extras holds the sheet's raw XML before and after sheetData, so parts the model does not
    // parse can be written back as they were.
    const auto& ex = r.Data().Extras;
    EXPECT_TRUE(ex.Read);
    bool lo = file == LibreOffice();   // LibreOffice drops the pane and the theme, and rounds to 15 digits
    if (!lo) {
        EXPECT_NE(ex.BeforeSheetData.find("<pane"), std::string::npos) << ex.BeforeSheetData;
    }
    // The column width of 25 set on column A is kept as text in the cols element ahead of
    // sheetData.
    EXPECT_NE(ex.BeforeSheetData.find("width=\"25\""), std::string::npos);
    // The merge range and the drawing reference follow sheetData in the worksheet XML, so they
    // appear in the trailing text.
    EXPECT_NE(ex.AfterSheetData.find("<mergeCell ref=\"A6:D6\"/>"), std::string::npos) << ex.AfterSheetData;
    EXPECT_NE(ex.AfterSheetData.find("<drawing "), std::string::npos);
    // At least the drawing and the comments relationships survive on the sheet; the comment's VML
    // may add a third.
    EXPECT_GE(r.Data().KeptRels.size(), 2u);   // drawing, comments (and their vml)

    // Misc (index 2) holds a boolean in A1, a 16-digit fraction in B1 and a string with spaces at
    // both ends in C1.
    TXLSWorksheet& m = doc.Items(2);
    EXPECT_EQ(std::get<bool>(m.GetAsVariant(0, 0)), true);
    EXPECT_EQ(std::get<double>(m.GetAsVariant(1, 0)), lo ? 0.123456789012346 : 0.1234567890123456);   // not rounded
    // Leading and trailing blanks of a string value are kept, not trimmed.
    EXPECT_EQ(m.GetAsString(2, 0), " padded ");

    const TXc12Manager& mg = doc.Manager();
    EXPECT_FALSE(mg.StyleSheet.IsDefault());
    // c.Style still belongs to B2 from the earlier GetCell, which openpyxl gave the "#,##0.00"
    // format.
    EXPECT_EQ(mg.StyleSheet.NumFmtOfXf(c.Style), "#,##0.00");
    EXPECT_FALSE(mg.CoreXml.empty());
    // The defined name "Totals" is kept in the workbook XML text that follows the sheets element.
    EXPECT_NE(mg.Workbook.AfterSheets.find("Totals"), std::string::npos);
    // Collects the names of the parts carried over unparsed so single parts can be looked up.
    std::vector<std::string> kept;
    for (const auto& p : mg.KeptParts) kept.push_back(p.Name);
    auto has = [&](const std::string& part) { return std::find(kept.begin(), kept.end(), part) != kept.end(); };
    EXPECT_TRUE(has("xl/charts/chart1.xml"));
    EXPECT_TRUE(has("xl/drawings/drawing1.xml"));
    EXPECT_EQ(has("xl/theme/theme1.xml"), !lo);
    // Neither app.xml nor the first worksheet is among the carried-over parts; the worksheet's
    // cells are read into the model instead.
    EXPECT_FALSE(has("docProps/app.xml"));
    EXPECT_FALSE(has("xl/worksheets/sheet1.xml"));
    // gtest evaluates the streamed message only when the expectation fails, so Warnings()[0] is
    // read only when the list is not empty.
    EXPECT_TRUE(doc.Warnings().empty()) << doc.Warnings()[0].Text();
  }
}

// Damaged and hostile packages: a clear error, and the file stays as it was.
TEST_F(XLSReadXLSX, HostilePackagesGiveClearErrors) {
    // Each damaged copy is made from the LibreOffice file. Its sheets use shared strings (t="s"),
    // which the index case rewrites, and its sheet2.xml is sheet "T".
    TempDir dir;
    std::string good = LibreOffice(), out;
    // Copies the package entry by entry and spoils it as named. "missing" drops T's XML.
    // "sstindex" points one shared-string cell far past the table. "deep" adds 5000 nested
    // elements. "unknown" adds a stray element and attribute. "bomb" adds a 64 MiB part of zeros
    // that deflates to very little.
    const char* kSpoil = R"PY(
import sys, zipfile
src, dst, what = sys.argv[1], sys.argv[2], sys.argv[3]
zin = zipfile.ZipFile(src)
with zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as z:
    for i in zin.infolist():
        data = zin.read(i.filename)
        if what == 'missing' and i.filename == 'xl/worksheets/sheet2.xml':
            continue
        if what == 'sstindex' and i.filename == 'xl/worksheets/sheet2.xml':
            data = data.replace(b't="s"><v>8</v>', b't="s"><v>999</v>', 1)
            assert b'999' in data
        if what == 'deep' and i.filename == 'xl/worksheets/sheet2.xml':
            data = data.replace(b'</worksheet>', b'<extLst>' + b'<a>' * 5000 + b'</a>' * 5000 + b'</extLst></worksheet>')
        if what == 'unknown' and i.filename == 'xl/worksheets/sheet2.xml':
            data = data.replace(b'<row r="1"', b'<row foo="1" r="1"', 1).replace(b'<sheetData>', b'<sheetData><bogus/>', 1)
            assert b'bogus' in data and b'foo' in data
        z.writestr(i.filename, data)
    if what == 'bomb':
        z.writestr('xl/media/bomb.bin', b'\0' * (64 << 20))
)PY";
    struct Case {
        const char* what;
        const char* expected;
    };
    // Each case pairs the damage with a fragment of the error it must raise. The "unknown" copy is
    // absent because it only warns; it is checked after the loop.
    const Case cases[] = {
        {"missing", "The package has no part \"xl/worksheets/sheet2.xml\""},
        {"sstindex", "Index out of range"},
        {"deep", "elements nested deeper than 256 levels"},
        {"bomb", "exceeds the inflated size limit"},
        {"truncated", "is damaged"},
    };
    for (const auto& c : cases) {
        std::string bad = dir.File(std::string(c.what) + ".xlsx");
        // Cutting off the last 100 bytes removes the end of the zip's central directory, which a
        // zip reader looks for at the end of the file.
        if (std::string(c.what) == "truncated") {
            std::string bytes = ReadFile(good);
            WriteFile(bad, bytes.substr(0, bytes.size() - 100));
        } else {
            ASSERT_EQ(RunPython(kSpoil, {good, bad, c.what}, &out), 0) << out;
        }
        // The spoiled file is snapshotted so the test can show that a failed read leaves it byte
        // for byte unchanged.
        std::string before = ReadFile(bad);
        std::string msg = ErrorOf([&] {
            TXLSDocument doc;
            doc.Filename = bad;
            // For the bomb the reader is driven directly so its MaxPartSize can be set. 32 << 20
            // is 32 MiB, half the 64 << 20 bytes the zero part inflates to, so the size check must
            // trip.
            if (std::string(c.what) == "bomb") {
                TXLSReadXLSX reader(doc);
                reader.MaxPartSize = 32 << 20;
                reader.Read(bad);
            } else {
                doc.Read();
            }
        });
        // Only a fragment is matched, so any context the reader adds around the message does not
        // break the check.
        EXPECT_NE(msg.find(c.expected), std::string::npos) << c.what << ": " << msg;
        EXPECT_EQ(ReadFile(bad), before);
    }
    // Unknown elements and attributes: warning 2001, and reading goes on.
    std::string odd = dir.File("unknown.xlsx");
    // This copy is not an error case; it must read through and report what it skipped.
    ASSERT_EQ(RunPython(kSpoil, {good, odd, "unknown"}, &out), 0) << out;
    TXLSDocument doc;
    doc.Filename = odd;
    doc.Read();
    // Exactly two warnings arrive, the stray element first and then the stray attribute, each with
    // code 2001 and the row it was found on.
    ASSERT_EQ(doc.Warnings().size(), 2u);
    EXPECT_EQ(doc.Warnings()[0].Text(), "W2001XML read error: \"Row 2: Unknown Element \"bogus\"\"");
    EXPECT_EQ(doc.Warnings()[1].Text(), "W2001XML read error: \"Row 2: Unknown Attribute \"foo\"\"");
    // Reading went on past the unknown markup: T's first cell still holds its old text.
    EXPECT_EQ(doc.Items(1).GetAsString(0, 0), "old");
}

// The inventory lists only worksheets with content, so "Empty" and the chart sheet are left out.
TEST_F(XLSReadXLSX, SheetInventoryListsNonEmptySheets) {
    TNativeExcelObject inv;
    inv.Load(OpenPyXl());
    // Sheet names keep workbook order.
    EXPECT_EQ(inv.SheetNames(), (std::vector<std::string>{"Report", "T", "Misc", "Hidden"}));
    // Report spans rows 1 to 6, with row 5 empty, and counts as 6 rows.
    EXPECT_EQ(inv.RowCount("Report"), 6);
    EXPECT_EQ(inv.Header("Report"), (std::vector<std::string>{"Region", "Q1", "Q2", "Total"}));
    EXPECT_EQ(inv.RowCount("Empty"), 0);
    // 10 is the sum over the listed sheets: Report 6, T 2, Misc 1 and Hidden 1.
    EXPECT_EQ(inv.TotalRowCount(), 10);
    // The inventory's cell access is one-based (column, row) on the current sheet. Sheet 1 is T,
    // so (1, 1) is A1 "old" and (2, 2) is B2 holding 2.
    inv.CurrentSheet = 1;
    EXPECT_EQ(inv.Text(1, 1), "old");
    EXPECT_EQ(std::get<double>(inv.Value(2, 2)), 2.0);

    TempDir dir;
    WriteFile(dir.File("text.xlsx"), "just text, no workbook");
    // A file that is not a zip package fails to load.
    std::string msg = ErrorOf([&] { inv.Load(dir.File("text.xlsx")); });
    // rfind with position 0 is a starts-with test: the message opens with the file name and
    // continues with the reader's reason.
    EXPECT_EQ(msg.rfind("Can not read file \"" + dir.File("text.xlsx") + "\" as Excel file: ", 0), 0u) << msg;
    // A failed Load also drops the sheets of the workbook loaded before it.
    EXPECT_TRUE(inv.SheetNames().empty());
}

namespace {

// Compares every sheet but "T" of the original with the rewritten file.
const char* kCompare = R"PY(
import sys, zipfile, math, openpyxl
orig, new = sys.argv[1], sys.argv[2]
a = openpyxl.load_workbook(orig)
b = openpyxl.load_workbook(new)
problems = []
def p(*x): problems.append(" ".join(str(i) for i in x))
def same(x, y):
    if isinstance(x, float) and isinstance(y, float):
        return math.isclose(x, y, rel_tol=1e-14)   # the writer keeps 15 significant digits
    return x == y
if b.sheetnames[:2] != ["Report", "T"] or "Added" not in b.sheetnames:
    p("sheets", b.sheetnames)
for n in a.sheetnames:
    if n == "T": continue
    if n not in b.sheetnames: p("missing", n); continue
    sa, sb = a[n], b[n]
    if type(sa) != type(sb): p(n, "kind", type(sa), type(sb)); continue
    if sa.sheet_state != sb.sheet_state: p(n, "state", sa.sheet_state, sb.sheet_state)
    if not hasattr(sa, "iter_rows"): continue
    if sa.freeze_panes != sb.freeze_panes: p(n, "freeze", sa.freeze_panes, sb.freeze_panes)
    if sorted(map(str, sa.merged_cells.ranges)) != sorted(map(str, sb.merged_cells.ranges)): p(n, "merged")
    for k, d in sa.column_dimensions.items():
        if d.width != sb.column_dimensions[k].width: p(n, "width", k, d.width, sb.column_dimensions[k].width)
    for row in sa.iter_rows():
        for c in row:
            d = sb[c.coordinate]
            if not same(c.value, d.value): p(n, c.coordinate, "value", repr(c.value), repr(d.value))
            if c.number_format != d.number_format: p(n, c.coordinate, "format", c.number_format, d.number_format)
            if (c.font.b, c.font.sz, c.font.color and c.font.color.rgb) != (d.font.b, d.font.sz, d.font.color and d.font.color.rgb):
                p(n, c.coordinate, "font")
            if c.fill.fgColor.rgb != d.fill.fgColor.rgb: p(n, c.coordinate, "fill")
            if (c.comment and c.comment.text) != (d.comment and d.comment.text): p(n, c.coordinate, "comment")
names = lambda wb: sorted((d.name, d.attr_text, d.localSheetId) for d in wb.defined_names.definedName)
if names(a) != names(b): p("names", names(a), names(b))
za, zb = zipfile.ZipFile(orig).namelist(), zipfile.ZipFile(new).namelist()
for part in za:
    if ("chart" in part or "drawing" in part or "comment" in part) and not part.endswith(".rels") and part not in zb:
        p("lost part", part)
for part in zb:
    if "calcChain" in part or "printerSettings" in part: p("kept", part)
if b["T"]["A1"].value != "new" or b["T"]["A2"].value != 42 or b["Added"]["A1"].value != "added":
    p("new content", b["T"]["A1"].value, b["Added"]["A1"].value)
print("\n".join(problems) if problems else "OK")
)PY";

// What the row writer does on "Replace" of sheet "T", plus one more sheet.
void ReplaceTAndAddSheet(const std::string& in, const std::string& out) {
    // Reads the input, replaces sheet "T" with a fresh sheet of the same name at the same
    // position, and inserts one more sheet.
    TXLSDocument doc;
    doc.Filename = in;
    doc.Read();
    // SheetByName gives a pointer that is null when no sheet has that name, hence the assertion
    // before use.
    TXLSWorksheet* t = doc.SheetByName("T");
    ASSERT_TRUE(t);
    int pos = t->Index();
    // Deleting and inserting at the same index gives an empty sheet, so none of T's cells, extras
    // or relationships can come along.
    doc.Delete(pos, 1);
    doc.Insert(pos, 1);
    doc.Items(pos).SetName("T");
    doc.Items(pos).SetAsString(0, 0, "new");
    doc.Items(pos).SetAsFloat(0, 1, 42);
    // n is taken after T's replacement. Inserting at n - 1 puts "Added" just before the last
    // sheet, so with six sheets it takes index 5 and the chart sheet moves to 6.
    int n = doc.Count();
    doc.Insert(n - 1, 1);
    doc.Items(n - 1).SetName("Added");
    doc.Items(n - 1).SetAsString(0, 0, "added");
    // Writing to another path leaves the input untouched for the comparison.
    doc.Filename = out;
    doc.Write();
}

}  // namespace

// Each input is rewritten, compared sheet by sheet with its original, then read and written a
// second time and compared with the same original.
TEST_F(XLSReadXLSX, RewriteKeepsEveryOtherSheet) {
    TempDir dir;
    for (const std::string& in : {OpenPyXl(), LibreOffice()}) {
        SCOPED_TRACE(in);
        std::string out = dir.File("out.xlsx"), text;
        ReplaceTAndAddSheet(in, out);
        // The script prints "OK" or one line per difference; the output is streamed on failure to
        // show them.
        ASSERT_EQ(RunPython(kCompare, {in, out}, &text), 0) << text;
        EXPECT_EQ(text, "OK\n");
        // The rewritten file reads back into the same model (a second round loses nothing either).
        std::string again = dir.File("again.xlsx");
        // The second round starts from the rewritten file, but kCompare still measures it against
        // the first input, so losses in either round show up.
        TXLSDocument doc;
        doc.Filename = out;
        doc.Read();
        doc.Filename = again;
        doc.Write();
        ASSERT_EQ(RunPython(kCompare, {in, again}, &text), 0) << text;
        EXPECT_EQ(text, "OK\n");
        // Only the rewrite of the openpyxl input is opened in soffice. By default its CSV export
        // holds just the first sheet, Report.
        if (in == OpenPyXl()) {
            // LibreOffice opens it: its first sheet as CSV.
            std::string cmd = "cd " + ShellQuote(dir.Path()) + " && soffice -env:UserInstallation=file://" +
                              dir.File("profile") + " --headless --convert-to csv out.xlsx >/dev/null 2>&1";
            ASSERT_EQ(testsupport::Run(cmd), 0);
            // soffice names the CSV after the input's base name.
            std::string csv = ReadFile(dir.File("out.csv"));
            EXPECT_NE(csv.find("Region,Q1,Q2,Total"), std::string::npos) << csv;
            EXPECT_NE(csv.find("East & <West>"), std::string::npos) << csv;
        }
    }
}

// A calculation chain describes the old file's formulas: it goes, and so do
// printer settings; the package stays valid.
TEST_F(XLSReadXLSX, RewriteDropsCalcChainAndPrinterSettings) {
    // Adds a calculation chain and a printer-settings part to the openpyxl file, rewrites it, and
    // checks that both are gone while the rest matches.
    TempDir dir;
    // Besides the two parts, the script writes their content types, a workbook relationship to the
    // chain, and a sheet relationship to the settings. It also adds a pageSetup element on the
    // first sheet that refers to the settings through r:id rId98.
    const char* kAddChain = R"PY(
import sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
zin = zipfile.ZipFile(src)
with zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as z:
    for i in zin.infolist():
        data = zin.read(i.filename)
        if i.filename == '[Content_Types].xml':
            data = data.replace(b'</Types>', b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/><Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"/></Types>')
        if i.filename == 'xl/_rels/workbook.xml.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        if i.filename == 'xl/worksheets/_rels/sheet1.xml.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rId98" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/printerSettings" Target="../printerSettings/printerSettings1.bin"/></Relationships>')
        if i.filename == 'xl/worksheets/sheet1.xml':
            data = data.replace(b'<drawing', b'<pageSetup xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" paperSize="9" r:id="rId98"/><drawing', 1)
        z.writestr(i.filename, data)
    z.writestr('xl/calcChain.xml', b'<?xml version="1.0"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="D2" i="1"/><c r="D3"/><c r="D4"/></calcChain>')
    z.writestr('xl/printerSettings/printerSettings1.bin', b'\x01\x02')
)PY";
    std::string in = dir.File("chain.xlsx"), out = dir.File("out.xlsx"), text;
    ASSERT_EQ(RunPython(kAddChain, {OpenPyXl(), in}, &text), 0) << text;
    // grep -c counts the listing lines naming either part; 2 proves both were added before the
    // rewrite runs.
    ASSERT_EQ(testsupport::Run("unzip -l " + ShellQuote(in) + " | grep -c 'calcChain\\|printerSettings'", &text), 0);
    EXPECT_EQ(text, "2\n");
    // kCompare also reports any calcChain or printerSettings part left in the output.
    ReplaceTAndAddSheet(in, out);
    ASSERT_EQ(RunPython(kCompare, {in, out}, &text), 0) << text;
    EXPECT_EQ(text, "OK\n");
    std::string sheet1;
    // Reads the rewritten first sheet's XML straight from the zip.
    ASSERT_EQ(testsupport::Run("unzip -p " + ShellQuote(out) + " xl/worksheets/sheet1.xml", &sheet1), 0);
    // The page setup itself is kept, but its r:id, which named the dropped settings part, is gone.
    EXPECT_NE(sheet1.find("<pageSetup"), std::string::npos);
    EXPECT_EQ(sheet1.find("rId98"), std::string::npos) << sheet1;
}

// What a read cell carries beside its value stays: dates written as ISO 8601
// text (t="d") read back as the same dates, cell and value metadata indexes
// are written again. The parts of a replaced sheet (its comments, its chart)
// leave the package with their content types and relationships.
TEST(XLSReadXLSXKeep, DateCellsMetadataAndPartsOfADeletedSheet) {
    // Builds a workbook with dates stored as text, cell and value metadata attributes, and a
    // comment on the kept sheet. It then replaces sheet "T", whose comment and chart must leave
    // the package cleanly.
    TempDir dir;
    // iso_dates makes openpyxl write dates as t="d" ISO text; cm="1" on B1 and vm="2" on C1 are
    // added by editing the sheet XML in the zip.
    const char* kMake = R"PY(
import sys, zipfile, datetime, openpyxl
from openpyxl.comments import Comment
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook(iso_dates=True)
k = wb.active
k.title = "Keep"
k["A1"] = datetime.datetime(2024, 3, 5, 10, 20, 30)
k["A2"] = datetime.datetime(2023, 12, 31)
k["B1"] = "=SEQUENCE(3)"
k["C1"] = 5
k["A3"].comment = Comment("kept", "me")
t = wb.create_sheet("T")
t["A1"] = 1
t["A1"].comment = Comment("goes", "me")
chart = BarChart()
chart.add_data(Reference(t, min_col=1, min_row=1, max_row=1))
t.add_chart(chart, "C3")
wb.save(sys.argv[1] + ".tmp")
zin = zipfile.ZipFile(sys.argv[1] + ".tmp")
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in zin.infolist():
        data = zin.read(i.filename)
        if i.filename == "xl/worksheets/sheet1.xml":
            assert b't="d"' in data
            data = data.replace(b'<c r="B1"', b'<c r="B1" cm="1"', 1).replace(b'<c r="C1"', b'<c r="C1" vm="2"', 1)
        z.writestr(i.filename, data)
)PY";
    // Compares the kept sheet's values and types, searches the raw XML for the metadata attributes
    // and the date text, and counts chart, drawing, comment and VML parts. In the input one of
    // each belongs to T and a comment plus its VML belong to Keep, so 1,1,2,2 must become 0,0,1,1.
    // It also checks that every content-type override names an existing part and that every
    // relative relationship target, with ".." resolved, exists.
    const char* kCheck = R"PY(
import sys, zipfile, re, openpyxl
a, b = openpyxl.load_workbook(sys.argv[1])["Keep"], openpyxl.load_workbook(sys.argv[2])["Keep"]
out = []
for c in ("A1", "A2", "B1", "C1"):
    if a[c].value != b[c].value or type(a[c].value) != type(b[c].value): out.append("%s %r %r" % (c, a[c].value, b[c].value))
if (b["A3"].comment and b["A3"].comment.text) != "kept": out.append("comment")
z = zipfile.ZipFile(sys.argv[2])
names = set(z.namelist())
sheet = z.read("xl/worksheets/sheet1.xml").decode()
for pat in (r'<c r="B1"[^>]* cm="1"', r'<c r="C1"[^>]* vm="2"', r'<c r="A1"[^>]* t="d" >\s*<v>2024-03-05T10:20:30</v>'):
    if not re.search(pat, sheet): out.append("missing " + pat)
kinds = lambda names: [len([n for n in names if re.match(p, n)]) for p in (r"xl/charts/.*\.xml$", r"xl/drawings/drawing\d+\.xml$", r"xl/comments/comment\d+\.xml$", r"xl/drawings/.*\.vml$")]
if kinds(zipfile.ZipFile(sys.argv[1]).namelist()) != [1, 1, 2, 2]: out.append("input %r" % kinds(zipfile.ZipFile(sys.argv[1]).namelist()))
if kinds(names) != [0, 0, 1, 1]: out.append("parts %r" % kinds(names))
ct = z.read("[Content_Types].xml").decode()
for p in re.findall(r'PartName="/([^"]+)"', ct):
    if p not in names: out.append("override without part " + p)
for n in names:
    if n.endswith(".rels"):
        base = n.replace("_rels/", "")[:-5]
        if base and base not in names: out.append("rels without part " + n)
        for t in re.findall(r'Target="([^"]+)"', z.read(n).decode()):
            if "://" in t: continue
            d = "" if "/" not in base else base.rsplit("/", 1)[0]
            parts = (t.lstrip("/") if t.startswith("/") else (d + "/" + t if d else t)).split("/")
            stack = []
            for s in parts:
                if s == "..": stack.pop()
                elif s: stack.append(s)
            if "/".join(stack) not in names: out.append("dangling %s -> %s" % (n, t))
print("\n".join(out) or "OK")
)PY";
    std::string in = dir.File("in.xlsx"), out = dir.File("out.xlsx"), text;
    ASSERT_EQ(RunPython(kMake, {in}, &text), 0) << text;
    TXLSDocument doc;
    doc.Filename = in;
    doc.Read();
    TXLSCell cell;
    // A date read from ISO text becomes a number: a whole day serial plus the time of day as a
    // fraction of 86400 seconds.
    ASSERT_TRUE(doc.Items(0).GetCell(0, 0, cell));
    EXPECT_EQ(cell.Type, TXLSCellType::Number);
    // 10:20:30 is 37230 seconds, so the fraction is 37230 / 86400, about 0.4309, added to the day
    // part.
    EXPECT_NEAR(cell.Number, 45356 + (10 * 3600 + 20 * 60 + 30) / 86400.0, 1e-9);
    ASSERT_TRUE(doc.Items(0).GetCell(0, 1, cell));
    // A date at midnight has no fraction, so the serial compares equal to the whole number.
    EXPECT_EQ(cell.Number, 45291);
    ASSERT_EQ(doc.Count(), 2);
    // Same replacement of "T" as in ReplaceTAndAddSheet, done inline on a two-sheet workbook.
    doc.Delete(1, 1);
    doc.Insert(1, 1);
    doc.Items(1).SetName("T");
    doc.Items(1).SetAsFloat(0, 0, 2);
    doc.Filename = out;
    doc.Write();
    ASSERT_EQ(RunPython(kCheck, {in, out}, &text), 0) << text;
    EXPECT_EQ(text, "OK\n");
}

// Strict Open XML is refused with a clear error; so is a row beyond the sheet.
TEST(XLSReadXLSXKeep, StrictPackagesAndRowsBeyondTheSheetAreRefused) {
    // Writes a minimal one-sheet package per case. "strict" swaps both namespaces for the Strict
    // Open XML ones, and "row" puts the only cell on row 1048577, one past the last row an xlsx
    // sheet allows.
    TempDir dir;
    const char* kMake = R"PY(
import sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
strict = kind == "strict"
rel = "http://purl.oclc.org/ooxml/officeDocument/relationships" if strict else "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
main = "http://purl.oclc.org/ooxml/spreadsheetml/main" if strict else "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
row = '<row r="1048577"><c r="A1048577"><v>1</v></c></row>' if kind == "row" else '<row r="1"><c r="A1"><v>1</v></c></row>'
with zipfile.ZipFile(path, "w") as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rel)
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel))
    z.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, row))
)PY";
    const struct {
        const char* Kind;
        const char* Error;
    } cases[] = {
        {"strict", "saved as Strict Open XML, which can not be read"},
        {"row", "Invalid row reference \"1048577\" in \"xl/worksheets/sheet1.xml\" at line 1"},
        {"plain", ""},
    };
    for (const auto& c : cases) {
        std::string path = dir.File(std::string(c.Kind) + ".xlsx"), text;
        ASSERT_EQ(RunPython(kMake, {path, c.Kind}, &text), 0) << text;
        // The value check inside the lambda runs only when Read does not throw, which here is the
        // "plain" case.
        std::string msg = ErrorOf([&] {
            TXLSDocument doc;
            doc.Filename = path;
            doc.Read();
            EXPECT_EQ(doc.Items(0).GetAsString(0, 0), "1");
        });
        // A case with no expected text must read without any error.
        if (*c.Error) EXPECT_NE(msg.find(c.Error), std::string::npos) << c.Kind << ": " << msg;
        else EXPECT_EQ(msg, "") << c.Kind;
    }
}

// A sheet big enough to be inflated on a second thread while it is parsed,
// with shared strings big enough to be read on a thread of their own: read
// whole, and errors on any side (an index beyond the table, a damaged stream)
// end the read cleanly.
TEST(XLSReadXLSXKeep, BigSheetsInflateAheadOfTheParser) {
    // 60000 rows each hold a number in A and a shared-string index in B. Rows 1 to 300 all use
    // index 0 and each later row r uses r - 1. Row 60000 also has a cell with its own text in C.
    // The string table has 70000 entries, so indexes run from 0 to 69999.
    TempDir dir;
    // The seeded generator makes the numbers the same on every run. "index" sets row 59999's index
    // to 70000, one past the table. "damaged" flips 64 bytes in the middle of the sheet's
    // compressed data, which starts after the 30-byte local header and the file name.
    const char* kMake = R"PY(
import sys, zipfile, random
path, kind = sys.argv[1], sys.argv[2]
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
rnd = random.Random(7)
rows = []
for r in range(1, 60001):
    v = rnd.randint(0, 10**9)
    rows.append('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="s"><v>%d</v></c></row>' % (r, r, v, r, r - 1 if r > 300 else 0))
# A text of its own in the last row only: the table is needed there, not before.
rows[-1] = rows[-1].replace('</row>', '<c r="C60000" t="str"><v>x&amp;</v></c></row>')
if kind == "index":
    rows[-2] = rows[-2].replace('<v>59998</v>', '<v>70000</v>')
strings = "".join('<si><t>s%d-%s</t></si>' % (i, "p" * 12) for i in range(70000))
sheet = '<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (main, "".join(rows))
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel))
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (main, rel))
    z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><sst xmlns="%s">%s</sst>' % (main, strings))
    z.writestr("xl/worksheets/sheet1.xml", sheet)
    info = z.getinfo("xl/worksheets/sheet1.xml")
assert info.file_size > (4 << 20) and z.getinfo("xl/sharedStrings.xml").file_size > (1 << 20)
if kind == "damaged":
    data = bytearray(open(path, "rb").read())
    mid = info.header_offset + 30 + len(info.filename) + info.compress_size // 2
    for i in range(mid, mid + 64): data[i] ^= 0x5A
    open(path, "wb").write(data)
)PY";
    const struct {
        const char* Kind;
        const char* Error;
    } cases[] = {
        {"good", ""},
        {"index", "Index out of range"},
        {"damaged", "xl/worksheets/sheet1.xml"},
    };
    // All three cases run the same checks inside ErrorOf. For the bad files Read throws before the
    // checks run, and only the message is matched.
    for (const auto& c : cases) {
        std::string path = dir.File(std::string(c.Kind) + ".xlsx"), text;
        ASSERT_EQ(RunPython(kMake, {path, c.Kind}, &text), 0) << text;
        std::string msg = ErrorOf([&] {
            TXLSDocument doc;
            doc.Filename = path;
            doc.Read();
            TXLSWorksheet& s = doc.Items(0);
            // Dimensions are recomputed before LastRow is read, so the bounds come from the cells
            // actually loaded.
            s.CalcDimensions();
            // The last row is 60000, zero-based 59999.
            EXPECT_EQ(s.LastRow(), 59999);
            // Row 60000 uses index 59999, which the generator filled as "s59999-" followed by
            // twelve "p".
            EXPECT_EQ(s.GetAsString(1, 59999), "s59999-pppppppppppp");
            // The t="str" text is unescaped on reading, so "x&amp;" becomes "x&".
            EXPECT_EQ(s.GetAsString(2, 59999), "x&");
            // 60000 rows of two cells plus the extra cell in C of the last row give 120001.
            EXPECT_EQ(s.Data().Cells.CellCount(), 120001u);
            // Index 59998 is used only by row 59999.
            EXPECT_EQ(doc.Manager().SST.RefCount(59998), 1u);
            EXPECT_EQ(doc.Manager().SST.RefCount(0), 300u);   // one string in many cells
            EXPECT_EQ(s.GetAsString(1, 299), "s0-pppppppppppp");
            // Indexes from 60000 up are never used by any cell, so their count stays zero.
            EXPECT_EQ(doc.Manager().SST.RefCount(60000), 0u);
        });
        if (*c.Error) EXPECT_NE(msg.find(c.Error), std::string::npos) << c.Kind << ": " << msg;
        else EXPECT_EQ(msg, "") << c.Kind;
    }
}
