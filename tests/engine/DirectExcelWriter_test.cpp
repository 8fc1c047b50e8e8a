#include <gtest/gtest.h>

#include <cmath>

#include "db/UniConnection.h"
#include "db/UniProvider.h"
#include "db/UniQuery.h"
#include "engine/DirectExcelWriter.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"
#include "workbook/XLSDocument.h"

using namespace testsupport;

namespace {
// Sheets of a workbook as openpyxl reads them: "#name" lines, then rows of typed cells.
std::string Dump(const std::string& xlsx) {
    std::string out;
    RunPython(R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("#" + ws.title)
    for row in ws.iter_rows(values_only=True):
        print("|".join("-" if v is None else ("n:%g" % v if isinstance(v, (int, float)) else "s:" + str(v)[:40]) for v in row))
)PY",
              {xlsx}, &out);
    return out;
}

void WriteRows(TDirectExcelWriter& w, const std::vector<std::vector<std::string>>& rows) {
    w.BeforeWork();
    for (const auto& row : rows) {
        w.BeginRecord();
        for (size_t i = 0; i < row.size(); ++i) w.SetValue(static_cast<int>(i), row[i]);
        w.Write();
    }
    w.AfterWork();
}
}  // namespace

TEST(DirectExcelWriter, CellsByFieldTypeAndFollowOnSheets) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("sub/dir/T.XLSX"));  // folders are made; the extension ignores case
    w.SetSheetName("Orders");
    w.SetRecordLimit(3);
    w.SetSaveType("Replace");
    w.SetSourceFields({"id", "amount", "name"}, {{"id", ftLargeint}, {"amount", ftBCD}, {"name", ftString}});
    WriteRows(w, {{"1", "2.5", "a"},
                  {"9007199254740993", "12,5", std::string(40000, 'x')},
                  {"", "-0.25", ""},
                  {"4", "1e3", "d"},
                  {"5", "12345678901234567.5", "e"}});
    std::string out = Dump(dir.File("sub/dir/T.XLSX"));
    EXPECT_EQ(out,
              "#Orders\ns:id|s:amount|s:name\nn:1|n:2.5|s:a\ns:9007199254740993|s:12,5|s:" + std::string(40, 'x') +
                  "\n#Orders_2\ns:id|s:amount|s:name\n-|n:-0.25|-\nn:4|n:1000|s:d\n"
                  "#Orders_3\ns:id|s:amount|s:name\nn:5|n:1.23457e+16|s:e\n");  // a fraction is a number
    std::string len;
    RunPython("import sys, openpyxl\nprint(len(openpyxl.load_workbook(sys.argv[1])['Orders']['C3'].value))",
              {dir.File("sub/dir/T.XLSX")}, &len);
    EXPECT_EQ(len, "32767\n");
}

TEST(DirectExcelWriter, NativeValuesMakeTheCellsTheirTextWould) {
    using V = TNativeValue;
    auto i = [](std::int64_t n) { V v; v.Kind = V::nvInteger; v.Integer = n; return v; };
    auto f = [](double d) { V v; v.Kind = V::nvFloat; v.Float = d; return v; };
    auto t = [](const char* s) { V v; v.Kind = V::nvText; v.Text = s; return v; };
    const V null;
    // Columns: integer, exact decimal, float, text.
    const std::vector<std::vector<V>> rows = {
        {i(999999999999999), f(2.5), f(0.1), i(42)},
        {i(-1000000000000000), f(0.1 + 0.2), f(std::nan("")), f(2.5)},
        {t("7"), t("abc"), f(1e300), null},
        {null, i(12), i(-3), t("x")},
    };
    TempDir dir;
    for (bool native : {true, false}) {
        TDirectExcelWriter w;
        w.SetPath(dir.File(native ? "native.xlsx" : "text.xlsx"));
        w.SetSheetName("T");
        w.SetSaveType("Replace");
        w.SetFieldNames({"id", "amount", "ratio", "name"});
        w.SetSourceFields({"id", "amount", "ratio", "name"},
                          {{"id", ftLargeint}, {"amount", ftBCD}, {"ratio", ftFloat}, {"name", ftString}});
        w.BeforeWork();
        for (const auto& row : rows) {
            w.BeginRecord();
            for (size_t c = 0; c < row.size(); ++c) {
                if (native)
                    w.SetNative(static_cast<int>(c), row[c]);
                else
                    w.SetValue(static_cast<int>(c), NativeValueText(row[c]));
            }
            w.Write();
        }
        w.AfterWork();
    }
    auto dump = [&](const std::string& file) {
        std::string out;
        RunPython("import sys, openpyxl\nfor r in openpyxl.load_workbook(sys.argv[1])['T'].iter_rows(values_only=True): print(repr(r))",
                  {dir.File(file)}, &out);
        return out;
    };
    std::string native = dump("native.xlsx");
    EXPECT_EQ(native,
              "('id', 'amount', 'ratio', 'name')\n"
              "(999999999999999, 2.5, 0.1, '42')\n"
              "('-1000000000000000', 0.30000000000000004, 'NaN', '2.5')\n"
              "(7, 'abc', 1e+300, None)\n"
              "(None, 12, -3, 'x')\n");
    EXPECT_EQ(native, dump("text.xlsx"));
}

TEST(DirectExcelWriter, ARowRefusedHalfWayLeavesNothingBehind) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("t.xlsx"));
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    w.SetFieldNames({"a", "b"});
    w.SetSourceFields({"a", "b"}, {{"a", ftString}, {"b", ftInteger}});
    w.BeforeWork();
    w.BeginRecord();
    w.SetValue(0, "refused row");
    w.SetValue(1, "5");
    EXPECT_THROW(w.SetValue(20000, "x"), Exception);  // past the last column: the row is given up
    w.BeginRecord();
    w.SetValue(0, "next row");
    w.SetValue(1, "");
    w.Write();
    w.BeginRecord();
    w.SetValue(0, "unfinished last row");
    w.AfterWork();
    EXPECT_EQ(Dump(dir.File("t.xlsx")), "#T\ns:a|s:b\ns:next row|-\n");
}

TEST(DirectExcelWriter, SheetNamesStayUniqueAndValid) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("n.xlsx"));
    w.SetSheetName("A very long sheet name [with] bad/chars that goes on");
    w.SetRecordLimit(2);
    std::vector<std::vector<std::string>> rows(101, {"v"});
    w.SetFieldNames({"c"});
    WriteRows(w, rows);
    std::string names;
    RunPython("import sys, openpyxl\nn = openpyxl.load_workbook(sys.argv[1]).sheetnames\n"
              "print(len(n), len(set(x.lower() for x in n)), n[0], n[1], n[9], n[98], n[99], n[100], sep='|')",
              {dir.File("n.xlsx")}, &names);
    // The base is cut to 28 characters, invalid characters replaced; from the 100th sheet
    // on the base gives way to the counter, so every name stays unique within 31.
    EXPECT_EQ(names,
              "101|101|A very long sheet name _with|A very long sheet name _with_2|A very long sheet name _with_10|"
              "A very long sheet name _with_99|A very long sheet name _wit_100|A very long sheet name _wit_101\n");
}

TEST(DirectExcelWriter, XlsTargetTakes255ColumnsAndRefusesMore) {
    TempDir dir;
    TDirectExcelWriter w;
    w.SetPath(dir.File("old.xls"));
    w.SetSheetName("T");
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) names.push_back("c" + std::to_string(i));
    w.SetFieldNames(names);
    try {
        w.BeforeWork();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
    }
    EXPECT_FALSE(FileExists(dir.File("old.xls")));
    // 255 columns: header and row are written, the last column included.
    names.pop_back();
    w.SetFieldNames(names);
    w.BeforeWork();
    w.BeginRecord();
    for (int i = 0; i < 255; ++i) w.SetValue(i, "v" + std::to_string(i));
    w.Write();
    w.AfterWork();
    TXLSDocument doc;
    doc.Filename = dir.File("old.xls");
    doc.Read();
    ASSERT_EQ(doc.Count(), 1);
    EXPECT_EQ(doc.Items(0).Name(), "T");
    EXPECT_EQ(doc.Items(0).GetAsString(254, 0), "c254");
    EXPECT_EQ(doc.Items(0).GetAsString(254, 1), "v254");
}

// A target holding a part that would inflate to a thousand times its stored size is
// refused as no valid workbook before anything is inflated or written; the file stays.
TEST(DirectExcelWriter, TargetWithAZipBombPartIsRefusedUntouched) {
    TempDir dir;
    std::string path = dir.File("bomb.xlsx"), out;
    ASSERT_EQ(RunPython(R"PY(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook(); wb.active.title = 'T'; wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1], 'a', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/media/image1.png', b'\0' * (40 << 20), compresslevel=9)
)PY", {path}, &out), 0) << out;
    std::string before = ReadFile(path);
    ASSERT_LT(before.size(), 100000u);
    TDirectExcelWriter w;
    w.SetPath(path);
    w.SetSheetName("T");
    w.SetSaveType("Replace");
    w.SetFieldNames({"a"});
    std::string msg = ErrorOf([&] { WriteRows(w, {{"1"}}); });
    EXPECT_EQ(msg.rfind(path + " is not a valid .xlsx file (the part \"xl/media/image1.png\" would inflate to 41943040 bytes from ", 0), 0u) << msg;
    EXPECT_NE(msg.find(", more than 200 times its compressed size); move it away or choose another file name"), std::string::npos) << msg;
    EXPECT_EQ(ReadFile(path), before);
}

namespace {
// The table every_kind into a new workbook at path, written while it fills or at the end.
void ExportEveryKind(TUniConnection& c, const std::string& path, bool stream, const TSheetLook* look) {
    TUniQuery q(&c);
    q.SQL = "select * from every_kind order by 1";
    q.ReadAhead = true;
    q.Open();
    std::vector<std::string> names;
    TFieldTypeMap types;
    std::map<std::string, int> scales;
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TFieldDef& f = q.Cursor()->Fields()[static_cast<size_t>(i)];
        names.push_back(f.Name);
        types[f.Name] = f.DataType;
        scales[f.Name] = f.Scale;
    }
    TDirectExcelWriter w;
    w.StreamNewFiles = stream;
    w.SetPath(path);
    w.SetSheetName("Kinds");
    w.SetRecordLimit(4000);  // 3999 rows of 21 columns (some NULL) a sheet: written in two pieces
    w.SetSaveType("Replace");
    w.SetSourceFields(names, types);
    w.SetSourceScales(scales);
    if (look) w.SetSheetLook(*look);
    w.BeforeWork();
    EXPECT_EQ(w.Workbook()->Streaming(), stream);
    TNativeValue v;
    for (; !q.Eof(); q.Next()) {
        w.BeginRecord();
        for (int i = 0; i < q.FieldCount(); ++i) {
            q.Cursor()->Native(i, v);
            w.SetNative(i, v);
        }
        w.Write();
    }
    // The full sheets went to the file while the rows were read.
    EXPECT_EQ(w.Workbook()->Items(0).Data().StreamedPart, stream ? "xl/worksheets/sheet1.xml" : "");
    EXPECT_EQ(w.Workbook()->Items(1).Data().StreamedPart, stream ? "xl/worksheets/sheet2.xml" : "");
    w.AfterWork();
}
}  // namespace

// A new .xlsx file is written while it fills (rows go to the file on another thread, a
// piece at a time); an existing one is built whole first. Both ways give the same parts
// with the same bytes and so the same cells, for every field kind, NULLs, long and odd
// texts, follow-on sheets and the sheet look.
TEST(DirectExcelWriter, WritingWhileFillingGivesTheSameFileAsWritingAtTheEnd) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    std::string psql = "psql -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.Conn) + " -c ";
    // Every tenth value of a column is NULL, at another row per column.
    ASSERT_EQ(testsupport::Run(psql + ShellQuote(
                             "drop table if exists every_kind; create table every_kind as select"
                             " case when g % 10 <> 0 then g end as id,"
                             " case when g % 10 <> 1 then (g % 30000 - 15000)::int2 end as i2,"
                             " case when g % 10 <> 2 then g * 7919 end as i4,"
                             " case when g % 10 <> 3 then g::int8 * 100000000007 end as i8,"
                             " case when g % 10 <> 4 then (g / 7.0)::float4 end as f4,"
                             " case when g % 10 <> 5 then g * 1.000001 / 3 end::float8 as f8,"
                             " case when g % 10 <> 6 then (g * 12.345)::numeric(14,3) end as num,"
                             " case when g % 10 <> 7 then g::numeric * 1e20 end as bignum,"
                             " case when g % 10 <> 8 then (g * 1.5)::numeric::money end as cash,"
                             " case when g % 10 <> 9 then g % 3 = 0 end as flag,"
                             " case when g % 11 <> 0 then 'text ' || (g % 997) || case when g % 5 = 0 then ' &<>\"''' else '' end end as txt,"
                             " case when g % 11 <> 1 then ('v' || g)::varchar(20) end as vc,"
                             " case when g % 11 <> 2 then ('c' || g % 13)::char(6) end as ch,"
                             " case when g % 11 <> 3 then date '2020-01-01' + g end as d,"
                             " case when g % 11 <> 4 then time '00:00:00' + g * interval '17 second' end as t,"
                             " case when g % 11 <> 5 then timestamp '2001-02-03 04:05:06' + g * interval '1 hour 1 second' end as ts,"
                             " case when g % 11 <> 6 then timestamptz '2001-02-03 04:05:06+02' + g * interval '1 minute' end as tstz,"
                             " case when g % 11 <> 7 then g * interval '1 minute' end as iv,"
                             " case when g % 11 <> 8 then decode(lpad(to_hex(g), 8, '0'), 'hex') end as bin,"
                             " case when g % 11 <> 9 then md5(g::text)::uuid end as id2,"
                             " case when g = 5 then repeat('x', 40000) when g = 6 then '  _x0041_ blank' when g = 7 then"
                             " 'ñandú €' end as odd"
                             " from generate_series(1, 8500) g;") +
                      " 2>&1"),
              0);
    TUniConnection c;
    c.ProviderName = "PostgreSQL";
    c.Server = pg.Host;
    c.Port = std::stoi(pg.Port);
    c.Database = pg.Db;
    c.Username = pg.User;
    c.Password = pg.Password;
    c.Connect();
    TempDir dir;
    TSheetLook look;
    look.HeaderStyle = look.FreezeHeader = look.AutoFilter = look.FitColumns = look.DateCells = look.NumberFormats = true;
    for (bool withLook : {false, true}) {
        for (bool stream : {false, true}) {
            ExportEveryKind(c, dir.File(std::string(withLook ? "look" : "plain") + (stream ? "-stream" : "-whole") + ".xlsx"), stream,
                            withLook ? &look : nullptr);
        }
    }
    for (const char* name : {"plain", "look"}) {
        std::string out;
        // The same parts in the same order with the same bytes, and the same cells to openpyxl.
        ASSERT_EQ(RunPython(R"PY(
import sys, zipfile, openpyxl
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
assert a.namelist() == b.namelist(), (a.namelist(), b.namelist())
for n in a.namelist():
    assert a.read(n) == b.read(n), n
def cells(path):
    wb = openpyxl.load_workbook(path)
    return [(ws.title, [r for r in ws.iter_rows(values_only=True)]) for ws in wb.worksheets]
ca, cb = cells(sys.argv[1]), cells(sys.argv[2])
assert ca == cb
print(len(ca), sum(len(r) for _, r in ca), sorted(set(type(v).__name__ for _, rows in ca for r in rows for v in r)))
)PY",
                            {dir.File(std::string(name) + "-whole.xlsx"), dir.File(std::string(name) + "-stream.xlsx")}, &out),
                  0)
            << out;
        EXPECT_EQ(out.substr(0, 9), "3 8503 ['") << out;  // three sheets, 8500 rows and their headers
    }
}

TEST(DirectExcelWriter, APathTestedByTheWindowIsNoWorkbookYet) {
    // The target page tests a new path by leaving one empty line there; adding to it (no
    // replace) starts a new workbook instead of refusing the file as damaged.
    TempDir dir;
    for (const char* name : {"t.xlsx", "t.xls"}) {
        WriteFile(dir.File(name), "\r\n");
        TDirectExcelWriter w;
        w.SetPath(dir.File(name));
        w.SetSheetName("Data");
        w.SetSaveType("Append");
        w.SetFieldNames({"id"});
        w.BackupExistingFile(false);
        WriteRows(w, {{"1"}, {"2"}});
        TDirectExcelWriter::EndRun();
        EXPECT_TRUE(TXLSDocument::IsWholeWorkbook(dir.File(name))) << name;
        EXPECT_FALSE(FileExists(dir.File(name) + ".bak")) << name;
    }
    EXPECT_EQ(Dump(dir.File("t.xlsx")), "#Data\ns:id\ns:1\ns:2\n");
    // Anything else that is no workbook is still refused, an empty file too.
    for (const char* content : {"\r\n\r\n", ""}) {
        WriteFile(dir.File("bad.xlsx"), content);
        TDirectExcelWriter w;
        w.SetPath(dir.File("bad.xlsx"));
        w.SetFieldNames({"id"});
        EXPECT_NE(ErrorOf([&] { w.BeforeWork(); }).find("is not a valid .xlsx file"), std::string::npos) << content;
        TDirectExcelWriter::EndRun();
    }
}
