/*
 * Writes small workbooks with TDirectExcelWriter and reads them back with Python scripts using
 * openpyxl or xlrd, and for .xls files with the LibreOffice and gnumeric converters, comparing the
 * printed text with what each test expects. Every writer gets a path, sheet name, save type, sheet
 * look and source field types before WriteRows runs BeforeWork, then BeginRecord, SetValue and
 * Write per row, then AfterWork. The tests cover header styling, frozen panes, filters, fitted
 * widths, a record limit that spills onto a second sheet, keeping an existing file's styles and
 * names, typed date and number cells, NullIf matching, the 1904 date system and filters that grow
 * when rows are appended.
 */
#include <gtest/gtest.h>

#include "engine/DirectExcelWriter.h"
#include "platform/Folders.h"
#include "session/TableStruct.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Follows the call order a converter run uses; each value's column index is its position in the
// row.
void WriteRows(TDirectExcelWriter& w, const std::vector<std::vector<std::string>>& rows) {
    w.BeforeWork();
    for (const auto& row : rows) {
        w.BeginRecord();
        for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
        w.Write();
    }
    w.AfterWork();
}

// Turns on the four layout options and leaves DateCells and NumberFormats off.
TSheetLook AllButValues() {
    TSheetLook look;
    look.HeaderStyle = look.FreezeHeader = look.AutoFilter = look.FitColumns = true;
    return look;
}

// Per sheet: title, bold of A1 and A2, freeze panes, filter range, widths of the columns A..C.
const char* kLookScript = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    w = [ws.column_dimensions[c].width if c in ws.column_dimensions else None for c in "ABC"]
    print(ws.title, ws["A1"].font.b, ws["A2"].font.b, ws.freeze_panes, ws.auto_filter.ref,
          " ".join("-" if x is None else "%.1f" % x for x in w))
)PY";
}  // namespace

TEST(SheetLook, BoldFrozenFilteredFittedOnEverySheetWritten) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("look.xlsx"));
    w.SetSheetName("Orders");
    // With a limit of 3 records the header and first two rows fill Orders (filter A1:C3), and the
    // third row goes to a new sheet Orders_2 under its own header (A1:C2).
    w.SetRecordLimit(3);
    w.SetSaveType("Replace");
    w.SetSheetLook(AllButValues());
    w.SetSourceFields({"id", "amount", "note"}, {{"id", ftInteger}, {"amount", ftFloat}, {"note", ftString}});
    WriteRows(w, {{"1", "2.5", "short"}, {"22", "12345.125", std::string(200, 'x')}, {"3", "-1", "ñandú"}});
    std::string out;
    // Each sheet is fitted on its own rows: Orders_2 holds only the third row, so its amount and
    // note columns come out narrower than on Orders.
    ASSERT_EQ(RunPython(kLookScript, {dir.File("look.xlsx")}, &out), 0) << out;
    // Widths: header or longest value + room, capped at 60 for the 200-character text (the
    // file holds the exact double of the bold header's width, which rounds up here).
    EXPECT_EQ(out,
              "Orders True False A2 A1:C3 5.9 12.5 60.0\n"
              "Orders_2 True False A2 A1:C2 5.9 10.2 8.1\n");

    // Nothing of the kind without the options.
    TDirectExcelWriter plain;
    plain.SetPath(dir.File("plain.xlsx"));
    plain.SetSheetName("Orders");
    plain.SetSaveType("Replace");
    plain.SetSourceFields({"id"}, {{"id", ftInteger}});
    WriteRows(plain, {{"1"}});
    ASSERT_EQ(RunPython(kLookScript, {dir.File("plain.xlsx")}, &out), 0) << out;
    // The plain writer's sheet has no bold header, no frozen panes, no filter and no stored
    // widths.
    EXPECT_EQ(out, "Orders False False None None - - -\n");
}

TEST(SheetLook, ExistingWorkbookKeepsItsStylesAndOtherSheets) {
    TempDir dir;
    std::string file = dir.File("kept.xlsx");
    // A workbook with styles of its own: a red italic cell with a percent format, a
    // frozen sheet that is not ours, and the sheet the export replaces.
    ASSERT_EQ(RunPython(R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Other"
ws["A1"] = 0.125
ws["A1"].font = Font(italic=True, color="FFFF0000")
ws["A1"].number_format = "0.000%"
ws["B1"] = "x"
ws.column_dimensions["A"].width = 33
wb.create_sheet("Orders")["A1"] = "old"
wb.save(sys.argv[1])
)PY",
                        {file}),
              0);
    TDirectExcelWriter w;
    w.SetPath(file);
    w.SetSheetName("Orders");
    // Replace writes over the Orders sheet that held "old" and leaves the Other sheet in place.
    w.SetSaveType("Replace");
    w.SetSheetLook(AllButValues());
    w.SetSourceFields({"name"}, {{"name", ftString}});
    WriteRows(w, {{"abc"}});
    std::string out;
    // The appended lines print the Other sheet's A1 font, colour, number format and column width,
    // then the sizes of the workbook's cell-style and font lists.
    ASSERT_EQ(RunPython(std::string(kLookScript) + R"PY(
a1 = wb["Other"]["A1"]
print(a1.font.i, a1.font.b, a1.font.color.rgb, a1.number_format, wb["Other"].column_dimensions["A"].width)
print(len(wb._cell_styles), len(wb._fonts))
)PY",
                        {file}, &out),
              0)
        << out;
    // The file's own styles are unchanged; ours are added after them.
    EXPECT_EQ(out,
              "Other False False None None 33.0 - -\n"
              "Orders True False A2 A1:A2 8.1 - -\n"
              "True False FFFF0000 0.000% 33.0\n"
              "3 3\n");
}

TEST(SheetLook, DateCellsNumberFormatsAndNullIf) {
    TempDir dir;
    std::string file = dir.File("dates.xlsx");
    TTableStruct dest;
    dest.FieldNames = {"d", "ts", "t", "txt", "amount", "plain"};
    // A text column with a date format becomes a date cell only when its text matches: "31.02.2024
    // 09:15" and "garbage" do not and stay as text.
    dest.DateFormats["txt"] = "dd.mm.yyyy hh24:mi";
    dest.NullIfs["plain"] = "N/A";
    // NullIf is per column: "none" empties d in the last row but stays as text in plain, whose
    // NullIf is "N/A".
    dest.NullIfs["d"] = "none";
    TDirectExcelWriter w;
    w.SetPath(file);
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    TSheetLook look;
    look.DateCells = look.NumberFormats = true;
    w.SetSheetLook(look);
    w.SetDestTableStruct(&dest);
    w.SetSourceFields(dest.FieldNames, {{"d", ftDate}, {"ts", ftTimeStampOffset}, {"t", ftTime}, {"txt", ftString},
                                        {"amount", ftBCD}, {"plain", ftString}});
    // A scale of 2 gives amount the 0.00 format while the value is kept as it is, so 1.005 is
    // stored as 1.005.
    w.SetSourceScales({{"amount", 2}});
    WriteRows(w, {
                     {"2024-03-05", "2024-03-05 09:15:00", "09:15:00", "05.03.2024 09:15", "49.8", "N/A"},
                     {"9999-12-31", "2024-03-05 09:15:00.25+02", "23:59:59.5", "31.02.2024 09:15", "-1", "x"},
                     {"1899-12-31", "1900-02-28 10:00:00", "", "garbage", "", ""},
                     {"2024-02-30", "not a date", "25:00:00", "", "123456789012345678", "none"},
                     {"none", "", "", "", "1.005", ""},
                 });
    std::string out;
    ASSERT_EQ(RunPython(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["T"]
for row in ws.iter_rows(min_row=2):
    print(" | ".join("-" if c.value is None else "%s %s%s" % (c.value, c.number_format, " D" if c.is_date else "")
                     for c in row))
)PY",
                        {file}, &out),
              0)
        << out;
    // 9999-12-31 is still a date, fractional seconds get a .000 format and the +02 offset leaves
    // the clock time at 09:15, while 1899-12-31, 1900-02-28 10:00:00, 2024-02-30, 25:00:00 and the
    // 18-digit amount stay General, and empty values leave empty cells.
    EXPECT_EQ(out,
              "2024-03-05 00:00:00 yyyy-mm-dd D | 2024-03-05 09:15:00 yyyy-mm-dd hh:mm:ss D | 09:15:00 hh:mm:ss D | "
              "2024-03-05 09:15:00 yyyy-mm-dd hh:mm:ss D | 49.8 0.00 | -\n"
              "9999-12-31 00:00:00 yyyy-mm-dd D | 2024-03-05 09:15:00.250000 yyyy-mm-dd hh:mm:ss.000 D | "
              "23:59:59.500000 hh:mm:ss.000 D | 31.02.2024 09:15 General | -1 0.00 | x General\n"
              "1899-12-31 General | 1900-02-28 10:00:00 General | - | garbage General | - | -\n"
              "2024-02-30 General | not a date General | 25:00:00 General | - | 123456789012345678 General | none General\n"
              "- | - | - | - | 1.005 0.00 | -\n");
}

// The same options in an .xls file: date cells as numbers with a date format, decimals
// with theirs, a bold header, the frozen first row, a filter over the written range and
// fitted widths, as xlrd, LibreOffice and gnumeric read them.
TEST(SheetLook, XlsCarriesEveryOption) {
    TempDir dir;
    std::string file = dir.File("look.xls");
    TTableStruct dest;
    dest.FieldNames = {"d", "ts", "txt", "amount", "note"};
    // Only text matching "dy, dd mon yyyy" becomes a date: "Tue, 05 Mar 2024" does, while "Wed, 05
    // Mar 2024", the same date under another weekday name, stays text.
    dest.DateFormats["txt"] = "dy, dd mon yyyy";
    TDirectExcelWriter w;
    w.SetPath(file);
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    TSheetLook look = AllButValues();
    look.DateCells = look.NumberFormats = true;
    w.SetSheetLook(look);
    w.SetDestTableStruct(&dest);
    w.SetSourceFields(dest.FieldNames, {{"d", ftDate}, {"ts", ftTimeStamp}, {"txt", ftString}, {"amount", ftBCD},
                                        {"note", ftString}});
    w.SetSourceScales({{"amount", 2}});
    WriteRows(w, {{"2024-03-05", "2024-03-05 09:15:00", "Tue, 05 Mar 2024", "49.8", "a longer note"},
                  {"1899-12-31", "2024-03-05 09:15:00.25", "Wed, 05 Mar 2024", "-1", ""}});
    // TakeWarnings is empty here, so every option was written without complaint.
    EXPECT_TRUE(w.TakeWarnings().empty());
    std::string out;
    ASSERT_EQ(RunPython(R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = bk.sheet_by_name("T")
for r in range(sh.nrows):
    cells = []
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        xf = bk.xf_list[cell.xf_index]
        fmt = bk.format_map[xf.format_key].format_str
        if cell.ctype == xlrd.XL_CELL_DATE:
            cells.append("%s %s" % (xlrd.xldate_as_datetime(cell.value, bk.datemode), fmt))
        else:
            cells.append("%r %s%s" % (cell.value, fmt, " B" if bk.font_list[xf.font_index].bold else ""))
    print(" | ".join(cells))
print(sh.panes_are_frozen, sh.horz_split_pos, [round(sh.colinfo_map[c].width / 256, 1) for c in range(5)],
      [(n.name, n.hidden, n.scope, n.result.text if n.result else None) for n in bk.name_obj_list])
)PY",
                        {file}, &out),
              0)
        << out;
    // The last line reads: panes frozen below row 1, column widths in characters, and one hidden
    // filter name spanning the header and both rows, A1:E3.
    EXPECT_EQ(out,
              "'d' General B | 'ts' General B | 'txt' General B | 'amount' General B | 'note' General B\n"
              "2024-03-05 00:00:00 yyyy-mm-dd | 2024-03-05 09:15:00 yyyy-mm-dd hh:mm:ss | "
              "2024-03-05 00:00:00 yyyy-mm-dd | 49.8 0.00 | 'a longer note' General\n"
              "'1899-12-31' General | 2024-03-05 09:15:00.250000 yyyy-mm-dd hh:mm:ss.000 | "
              "'Wed, 05 Mar 2024' General | -1.0 0.00 | '' General\n"
              "1 1 [11.5, 24.5, 17.5, 12.5, 14.5] [('_FilterDatabase', 1, 0, 'T!$A$1:$E$3')]\n");
    // LibreOffice shows the cells in their formats; gnumeric reads the file without a word.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                      " soffice --headless --convert-to "
                      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir lo look.xls 2>&1",
                  &out),
              0)
        << out;
    EXPECT_EQ(ReadFile(dir.File("lo/look.csv")),
              "d,ts,txt,amount,note\n2024-03-05,2024-03-05 09:15:00,2024-03-05,49.80,a longer note\n"
              "1899-12-31,2024-03-05 09:15:00.250,\"Wed, 05 Mar 2024\",-1.00,\n");
    out.clear();
    // The gnumeric converter must print nothing at all, so any complaint it has about the file
    // fails the test.
    EXPECT_EQ(testsupport::Run("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(file) + " " +
                      ShellQuote(dir.File("g.csv")) + " 2>&1",
                  &out),
              0);
    EXPECT_EQ(out, "");
}

// A workbook that counts its days from 1904 shows the date cells written into it as the
// dates they are, not four years late.
TEST(SheetLook, DateCellsInA1904Workbook) {
    TempDir dir;
    std::string file = dir.File("mac.xlsx"), out;
    // Makes a workbook in the 1904 date system for the writer to open.
    ASSERT_EQ(RunPython("import sys, openpyxl\nfrom openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
                        "wb = openpyxl.Workbook(); wb.epoch = CALENDAR_MAC_1904; wb.active.title = 'T'; wb.save(sys.argv[1])",
                        {file}, &out),
              0)
        << out;
    TDirectExcelWriter w;
    w.SetPath(file);
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    TSheetLook look;
    look.DateCells = true;
    w.SetSheetLook(look);
    w.SetSourceFields({"d", "t"}, {{"d", ftDateTime}, {"t", ftTime}});
    WriteRows(w, {{"2024-03-05 09:15:00", "09:15:00"}});
    ASSERT_EQ(RunPython("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['T']\nprint(ws['A2'].value, ws['B2'].value)",
                        {file}, &out),
              0)
        << out;
    // Reading back the same date and time shows the cells were written for the workbook's own day
    // count.
    EXPECT_EQ(out, "2024-03-05 09:15:00 09:15:00\n");
}

// Rows added below a sheet that has a filter over its rows: the filter (and the name
// that holds its range) takes them in, in .xlsx and in .xls files.
TEST(SheetLook, ContinuedSheetsFilterGrows) {
    TempDir dir;
    std::string xlsx = dir.File("f.xlsx"), xls = dir.File("f.xls"), out;
    // An .xlsx sheet with a header, two rows and a filter over A1:B3.
    ASSERT_EQ(RunPython(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "T"
for row in (["a", "b"], [1, 2], [3, 4]): ws.append(row)
ws.auto_filter.ref = "A1:B3"
wb.save(sys.argv[1])
)PY", {xlsx}, &out), 0) << out;
    TSheetLook look;
    look.AutoFilter = true;
    {
        TDirectExcelWriter w;  // an .xls file with a filtered sheet of our own
        w.SetPath(xls);
        w.SetSheetName("T");
        w.SetSaveType("Replace");
        w.SetSheetLook(look);
        w.SetSourceFields({"a", "b"}, {{"a", ftInteger}, {"b", ftInteger}});
        // The block ends here, so this writer goes out of scope before the loop below opens the
        // same file.
        WriteRows(w, {{"1", "2"}, {"3", "4"}});
    }
    for (const std::string& file : {xlsx, xls}) {
        TDirectExcelWriter w;
        w.SetPath(file);
        w.SetSheetName("T");
        // An empty save type adds the rows below the existing ones instead of replacing the sheet,
        // as the five rows read back show.
        w.SetSaveType("");
        w.SetSheetLook(look);
        w.SetSourceFields({"a", "b"}, {{"a", ftInteger}, {"b", ftInteger}});
        WriteRows(w, {{"5", "6"}, {"7", "8"}});
        EXPECT_TRUE(w.TakeWarnings().empty());
    }
    ASSERT_EQ(RunPython(R"PY(
import sys, re, zipfile, openpyxl, xlrd
wb = openpyxl.load_workbook(sys.argv[1])
names = re.findall(r'<definedName name="([^"]*)"[^>]*>([^<]*)<', zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode())
print(wb["T"].auto_filter.ref, wb["T"].max_row, names)
bk = xlrd.open_workbook(sys.argv[2])
print(bk.sheet_by_name("T").nrows, [(n.name, n.result.text) for n in bk.name_obj_list])
)PY", {xlsx, xls}, &out), 0) << out;
    // Both filters, and the names holding their ranges, now end at row 5: header, two old rows and
    // two new ones.
    EXPECT_EQ(out, "A1:B5 5 [('_xlnm._FilterDatabase', \"'T'!$A$1:$B$5\")]\n5 [('_FilterDatabase', 'T!$A$1:$B$5')]\n");
}

// A new sheet with every option in an .xls file LibreOffice made: the file's own fonts,
// formats, cell formats and names keep their numbers, ours come after them; written again,
// the sheet's filter name takes the new range.
TEST(SheetLook, ExistingXlsKeepsItsFormats) {
    TempDir dir;
    std::string out;
    // Builds a source with an italic header cell, a custom number format and a workbook-level name
    // Price, which LibreOffice then turns into the .xls the writer opens.
    ASSERT_EQ(RunPython(R"PY(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Keep"
ws.append(["Name", "Price"]); ws.append(["pen", 1234.5])
ws["A1"].font = Font(italic=True); ws["B2"].number_format = "#,##0.000"
from openpyxl.workbook.defined_name import DefinedName
dn = DefinedName("Price", attr_text="Keep!$B$2")
if hasattr(wb.defined_names, "add"): wb.defined_names.add(dn)
else: wb.defined_names.append(dn)
wb.save(sys.argv[1])
)PY", {dir.File("src.xlsx")}, &out), 0) << out;
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                                   " soffice --headless --convert-to xls src.xlsx 2>&1", &out), 0) << out;
    // Twice: the second run replaces the sheet, and its filter name with it.
    for (const char* second : {"49.8", "-2"}) {
        TDirectExcelWriter w;
        w.SetPath(dir.File("src.xls"));
        w.SetSheetName("T");
        w.SetSaveType("Replace");
        TSheetLook look = AllButValues();
        look.DateCells = look.NumberFormats = true;
        w.SetSheetLook(look);
        w.SetSourceFields({"d", "amount"}, {{"d", ftDate}, {"amount", ftBCD}});
        w.SetSourceScales({{"amount", 2}});
        WriteRows(w, second[0] == '-' ? std::vector<std::vector<std::string>>{{"2024-03-05", "49.8"}, {"", "-2"}}
                                      : std::vector<std::vector<std::string>>{{"2024-03-05", second}});
        // Any warning the writer reports fails the test with its text.
        for (const auto& warning : w.TakeWarnings()) ADD_FAILURE() << warning;
    }
    ASSERT_EQ(RunPython(R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
def show(sh, r, c):
    cell = sh.cell(r, c); xf = bk.xf_list[cell.xf_index]; f = bk.font_list[xf.font_index]
    return "%s %s%s%s" % (cell.value, bk.format_map[xf.format_key].format_str, " B" if f.bold else "", " I" if f.italic else "")
for name in bk.sheet_names():
    sh = bk.sheet_by_name(name)
    print(name, " | ".join(show(sh, r, c) for r in range(sh.nrows) for c in range(sh.ncols)))
print(sorted((n.name, n.scope, n.result.text) for n in bk.name_obj_list))
)PY", {dir.File("src.xls")}, &out), 0) << out;
    // Keep holds its italic and number format, T shows only the second run with the date stored as
    // 45356.0 under yyyy-mm-dd, and _FilterDatabase covers A1:B3 beside the unchanged Price name.
    EXPECT_EQ(out, "Keep Name General I | Price General | pen General | 1234.5 #,##0.000\n"
                   "T d General B | amount General B | 45356.0 yyyy-mm-dd | 49.8 0.00 |  General | -2.0 0.00\n"
                   "[('Price', -1, 'Keep!$B$2'), ('_FilterDatabase', 1, 'T!$A$1:$B$3')]\n");
    out.clear();
    EXPECT_EQ(testsupport::Run("HOME=" + ShellQuote(dir.Path()) + " ssconvert " + ShellQuote(dir.File("src.xls")) + " " +
                                   ShellQuote(dir.File("g.csv")) + " 2>&1", &out), 0);
    EXPECT_EQ(out, "");
}

// Numbers that arrive as numbers (SQLite integers and reals, PostgreSQL integer and float
// columns) meet a NullIf by their text, as numbers that arrive as text do.
TEST(SheetLook, NullIfMatchesNumbersPassedAsNumbers) {
    TempDir dir;
    std::string file = dir.File("nullif.xlsx");
    TTableStruct dest;
    dest.FieldNames = {"n", "r", "keep"};
    dest.NullIfs["n"] = "0";
    dest.NullIfs["r"] = "2.5";
    TDirectExcelWriter w;
    w.SetPath(file);
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    TSheetLook look;
    look.DateCells = true;
    w.SetSheetLook(look);
    w.SetDestTableStruct(&dest);
    w.SetSourceFields(dest.FieldNames, {{"n", ftInteger}, {"r", ftFloat}, {"keep", ftInteger}});
    // Builds typed native values so that SetNative, not SetValue, carries the numbers into the
    // writer.
    auto integer = [](std::int64_t v) { TNativeValue n; n.Kind = TNativeValue::nvInteger; n.Integer = v; return n; };
    auto real = [](double v) { TNativeValue n; n.Kind = TNativeValue::nvFloat; n.Float = v; return n; };
    w.BeforeWork();
    for (auto row : {std::vector<TNativeValue>{integer(0), real(2.5), integer(0)},
                     std::vector<TNativeValue>{integer(7), real(-1.25), integer(3)}}) {
        w.BeginRecord();
        for (size_t i = 0; i < row.size(); ++i) w.SetNative(static_cast<int>(i), row[i]);
        w.Write();
    }
    w.AfterWork();
    std::string out;
    ASSERT_EQ(RunPython(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["T"]
for row in ws.iter_rows(min_row=2, values_only=True):
    print(row)
)PY",
                        {file}, &out),
              0)
        << out;
    // n's 0 and r's 2.5 match their NullIf text and become empty, keep's 0 has no NullIf and
    // stays, and the second row matches nothing.
    EXPECT_EQ(out, "(None, None, 0)\n(7, -1.25, 3)\n");
}
