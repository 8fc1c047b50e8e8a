// Every reader sees the same file: one list of awkward values exported from SQLite into
// .xlsx and .xls, plain and with the sheet-look options, into new and existing workbooks,
// then opened in every independent reader this machine has and compared cell by cell with
// the source. A reader that cannot run is reported skipped with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {

// A cell as the source gives it: a text, a number, a day number (compared to the
// millisecond, as readers round times), or nothing.
struct TCell {
    char Kind = '-';  // 's', 'n', 'd' or '-'
    std::string Text;
    double Number = 0;
};
TCell S(std::string t) { return {'s', std::move(t), 0}; }
TCell N(double v) { return {'n', "", v}; }
TCell D(double v) { return {'d', "", v}; }

// The table's columns; each case fills one of them.
const char* const kColumns[] = {"i", "f", "n", "s", "d", "t", "ts"};
const char* kCreate = "create table v (i integer, f real, n numeric, s text, d date, t time, ts datetime);";

struct TCase {
    const char* Name;
    int Column;        // index into kColumns
    std::string Sql;   // the value as an SQL expression
    TCell Plain;       // the cell without the sheet-look options
    TCell Typed;       // with them (dates become day numbers)
};

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600

std::vector<TCase> Cases() {
    const std::string rtl = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    const std::string longText = Repeat("abcdefghij", 3276) + "abcdefg";  // 32,767 characters
    return {
        {"integer", 0, "42", N(42), N(42)},
        {"negative integer", 0, "-2147483648", N(-2147483648.0), N(-2147483648.0)},
        {"15 digits", 0, "123456789012345", N(123456789012345.0), N(123456789012345.0)},
        {"double", 1, "0.1", N(0.1), N(0.1)},
        {"decimal", 2, "'12.5'", N(12.5), N(12.5)},
        {"spaces", 3, "'  padded  '", S("  padded  "), S("  padded  ")},
        {"leading zeros", 3, "'007'", S("007"), S("007")},
        {"formula text", 3, "'=1+1'", S("=1+1"), S("=1+1")},
        {"XML specials", 3, "'<a href=\"x\">&amp; ''q''</a>'", S("<a href=\"x\">&amp; 'q'</a>"), S("<a href=\"x\">&amp; 'q'</a>")},
        {"right to left", 3, "'" + rtl + "'", S(rtl), S(rtl)},
        {"U+10FFFF", 3, "'a\xF4\x8F\xBF\xBFz'", S("a\xF4\x8F\xBF\xBFz"), S("a\xF4\x8F\xBF\xBFz")},
        {"32767 characters", 3, "'" + longText + "'", S(longText), S(longText)},
        {"control characters", 3, "'a' || char(1) || 'b' || char(13) || 'c' || char(9) || 'd' || char(10) || 'e'",
         S("a\x01" "b\rc\td\ne"), S("a\x01" "b\rc\td\ne")},
        // Long emoji texts cross record boundaries of the .xls string table; one of the two
        // lands the boundary between the halves of a pair whatever the room left.
        {"emoji", 3, "'" + Repeat(kEmoji, 4200) + "'", S(Repeat(kEmoji, 4200)), S(Repeat(kEmoji, 4200))},
        {"emoji shifted", 3, "'x" + Repeat(kEmoji, 4200) + "'", S("x" + Repeat(kEmoji, 4200)), S("x" + Repeat(kEmoji, 4200))},
        {"invalid UTF-8", 3, "cast(x'41FF42' as text)", S("A\xEF\xBF\xBD" "B"), S("A\xEF\xBF\xBD" "B")},
        {"first date", 4, "'1900-03-01'", S("1900-03-01"), D(61)},
        {"last date", 4, "'9999-12-31'", S("9999-12-31"), D(2958465)},
        {"leap day", 4, "'2000-02-29'", S("2000-02-29"), D(36585)},
        {"time with fraction", 5, "'23:59:59.999'", S("23:59:59.999"), D(86399.999 / 86400)},
        {"timestamp", 6, "'2024-03-05 09:15:00.25'", S("2024-03-05 09:15:00.25"), D(45356 + (9 * 3600 + 15 * 60 + 0.25) / 86400)},
        {"last timestamp", 6, "'9999-12-31 23:59:59'", S("9999-12-31 23:59:59"), D(2958465 + 86399.0 / 86400)},
    };
}

// The record limit, which counts the header: the cases run on over follow-on sheets.
constexpr int kRowLimit = 9;
constexpr int kRowsPerSheet = kRowLimit - 1;

struct TFile {
    std::string Path;
    bool Xls = false;
    bool Typed = false;
    bool Existing = false;
    std::string Label() const {
        return std::string(Xls ? "xls" : "xlsx") + (Typed ? " typed" : " plain") + (Existing ? " existing" : " new");
    }
};

// The cells every file should hold: sheet -> (row, column) -> cell.
using TSheets = std::map<std::string, std::map<std::pair<int, int>, TCell>>;

TSheets Expected(const TFile& f) {
    TSheets sheets;
    const auto cases = Cases();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const int sheet = static_cast<int>(k) / kRowsPerSheet;
        const std::string name = sheet == 0 ? "v" : "v_" + std::to_string(sheet + 1);
        auto& cells = sheets[name];
        for (int c = 0; c < 7; ++c) cells[{0, c}] = S(kColumns[c]);
        cells[{static_cast<int>(k) % kRowsPerSheet + 1, cases[k].Column}] = f.Typed ? cases[k].Typed : cases[k].Plain;
    }
    if (f.Existing) {
        sheets["keep"][{0, 0}] = S("kept");
        sheets["keep"][{1, 0}] = N(7);
    }
    return sheets;
}

// JSON string form, as the reader scripts print texts.
std::string Json(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '\b': r += "\\b"; break;
        case '\f': r += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                r += buf;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r + "\"";
}

// What a text with control characters may become in a reader, as documented under
// "Readers": the .xlsx escapes "_x000D_" shown as they are (openpyxl, pandas, gnumeric),
// or the control characters dropped with a carriage return read as a line break
// (LibreOffice, which drops tabs too; gnumeric from .xls).
std::string Escaped(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x20 && c != '\t' && c != '\n') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}
std::string Dropped(const std::string& s, bool keepTab) {
    std::string r;
    for (unsigned char c : s) {
        if (c == '\r') r += '\n';
        else if (c >= 0x20 || c == '\n' || (c == '\t' && keepTab)) r += static_cast<char>(c);
    }
    return r;
}

struct TReader {
    std::string Name;
    bool Xlsx, Xls;            // the formats it reads
    std::string XlsSkip;       // why it does not read .xls, when it does not
    std::string EscapesShown;  // "xlsx": shows .xlsx escapes of control characters raw
    bool DropsControls = false;     // from both formats, tabs too
    bool XlsDropsControls = false;  // from .xls, but for tabs
};

const TReader kReaders[] = {
    {"openpyxl", true, false, "openpyxl reads only .xlsx", "xlsx"},
    {"pandas", true, true, "", "xlsx"},
    {"xlrd", false, true, "", ""},
    {"libreoffice", true, true, "", "", true},
    {"gnumeric", true, true, "", "xlsx", false, true},
    {"sheetjs", true, true, "", ""},
    {"exceljs", true, false, "exceljs reads only .xlsx", ""},
};

// Test names and failures name the reader.
[[maybe_unused]] void PrintTo(const TReader& r, std::ostream* os) { *os << r.Name; }

std::string Readers() { return SourceDir() + "/tests/support/readers"; }
std::string NodeModules() { return std::string(SHEETMERE_BINARY_DIR) + "/readers/node_modules"; }

// The files of the matrix, written once for every reader: the readers' tests run as
// processes of their own, which share the files of one build of the program and the tests.
class TMatrix {
public:
    static TMatrix& Get() {
        static TMatrix m;
        return m;
    }
    std::string Error;
    std::vector<TFile> Files;
    TempDir Dir;  // this process's own files

private:
    TMatrix() {
        namespace fs = std::filesystem;
        auto stamp = [](const fs::path& file) {
            return std::to_string(fs::last_write_time(file).time_since_epoch().count());
        };
        const fs::path base = fs::path(SHEETMERE_BINARY_DIR) / "test-tmp";
        const std::string shared =
            (base / ("reader-matrix-" + stamp(ExePath()) + "-" + stamp(fs::read_symlink("/proc/self/exe")))).string();
        for (bool xls : {false, true})
            for (bool typed : {false, true})
                for (bool existing : {false, true}) {
                    TFile f;
                    f.Xls = xls, f.Typed = typed, f.Existing = existing;
                    f.Path = shared + "/" + (typed ? "typed" : "plain") + (existing ? "_existing" : "_new") + (xls ? ".xls" : ".xlsx");
                    Files.push_back(f);
                }
        fs::create_directories(base);
        const int lock = ::open((base / "reader-matrix.lock").c_str(), O_CREAT | O_RDWR, 0644);
        ::flock(lock, LOCK_EX);
        if (!FileExists(shared + "/done")) {
            for (const auto& old : fs::directory_iterator(base))
                if (old.path().filename().string().rfind("reader-matrix-", 0) == 0) fs::remove_all(old.path());
            fs::create_directories(shared);
            Export(shared);
            if (Error.empty()) WriteFile(shared + "/done", "");
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }

    void Export(const std::string& folder) {
        const std::string db = folder + "/d.db";
        std::string sql = kCreate;
        for (const auto& c : Cases()) sql += std::string("insert into v (") + kColumns[c.Column] + ") values (" + c.Sql + ");";
        MakeSqliteFile(db, sql);
        // Existing workbooks made by other programs, with a sheet of their own.
        std::string out;
        if (RunPython("import sys, openpyxl\nwb = openpyxl.Workbook(); ws = wb.active; ws.title = 'keep'\n"
                      "ws['A1'] = 'kept'; ws['A2'] = 7\nwb.save(sys.argv[1])\n",
                      {Dir.File("existing.xlsx")}, &out) != 0 ||
            RunPython("import sys, xlwt\nwb = xlwt.Workbook(); ws = wb.add_sheet('keep')\n"
                      "ws.write(0, 0, 'kept'); ws.write(1, 0, 7)\nwb.save(sys.argv[1])\n",
                      {Dir.File("existing.xls")}, &out) != 0) {
            Error = "cannot make the existing workbooks: " + out;
            return;
        }
        for (const TFile& f : Files) {
            const std::string ext = f.Xls ? ".xls" : ".xlsx";
            if (f.Existing) WriteFile(f.Path, ReadFile(Dir.File("existing" + ext)));
            std::string keys = "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=v\r\n"
                               "DestFile=" + f.Path + "\r\nSheetName=v\r\nSaveType=Replace\r\nRecordLimit=" +
                               std::to_string(kRowLimit) + "\r\n";
            if (f.Typed) keys += "DateCells=1\r\nNumberFormats=1\r\nHeaderStyle=1\r\nFreezeHeader=1\r\nAutoFilter=1\r\nFitColumns=1\r\n";
            WriteFile(Dir.File("s.uld"), Session(keys, SqliteSourceDb(db)));
            TRun r = RunSheetmere(Dir, {"session=s.uld"});
            if (r.code != 0) {
                Error = f.Label() + ": the export failed\n" + r.out + r.log;
                return;
            }
        }
    }
};

// What the reader shows of a file: sheet -> (row, column) -> printed value. An empty
// optional text in why: the reader ran.
std::map<std::string, std::map<std::pair<int, int>, std::string>> ReadWith(const std::string& reader, const TFile& f,
                                                                           std::string& failure) {
    std::string out, cmd;
    const std::string py = "/usr/bin/python3 " + ShellQuote(Readers() + "/dump.py") + " ";
    if (reader == "openpyxl" || reader == "pandas" || reader == "xlrd") {
        cmd = py + reader + " " + ShellQuote(f.Path);
    } else if (reader == "sheetjs" || reader == "exceljs") {
        cmd = "NODE_PATH=" + ShellQuote(NodeModules()) + " node " + ShellQuote(Readers() + "/dump.js") + " " + reader + " " +
              ShellQuote(f.Path);
    } else if (reader == "gnumeric") {
        const std::string saved = f.Path + ".gnumeric";
        cmd = "ssconvert " + ShellQuote(f.Path) + " " + ShellQuote(saved) + " >/dev/null 2>&1 && " + py + "gnumeric " +
              ShellQuote(saved);
    } else {  // libreoffice: the flat files were converted at once
        const std::string dir = TMatrix::Get().Dir.File("lo");
        std::string base = f.Path.substr(f.Path.rfind('/') + 1);
        base = base.substr(0, base.rfind('.')) + (f.Xls ? "_xls" : "_xlsx");
        cmd = py + "fods " + ShellQuote(dir + "/" + base + ".fods");
    }
    std::map<std::string, std::map<std::pair<int, int>, std::string>> cells;
    if (Run(cmd + " 2>&1", &out) != 0) {
        failure = out.substr(0, 2000);
        return cells;
    }
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string::npos) {
            failure = "unexpected output: " + line.substr(0, 200);
            return cells;
        }
        cells[line.substr(0, a)][{std::stoi(line.substr(a + 1)), std::stoi(line.substr(b + 1))}] = line.substr(c + 1);
    }
    return cells;
}

std::string Shown(const std::string& s) { return s.size() > 80 ? s.substr(0, 80) + "... (" + std::to_string(s.size()) + " bytes)" : s; }

// Compares what the reader shows with the source; every difference is one message.
std::vector<std::string> Differences(const TReader& reader, const TFile& f, const TSheets& expected,
                                     const std::map<std::string, std::map<std::pair<int, int>, std::string>>& seen) {
    std::vector<std::string> diffs;
    for (const auto& [sheet, cells] : expected) {
        auto s = seen.find(sheet);
        if (s == seen.end()) {
            diffs.push_back("sheet " + sheet + " is missing");
            continue;
        }
        for (const auto& [at, cell] : cells) {
            const std::string where = sheet + "!R" + std::to_string(at.first + 1) + "C" + std::to_string(at.second + 1);
            auto v = s->second.find(at);
            if (v == s->second.end()) {
                diffs.push_back(where + ": empty");
                continue;
            }
            const std::string& got = v->second;
            if (cell.Kind == 's') {
                bool ok = got == Json(cell.Text);
                if (!ok && reader.EscapesShown == "xlsx" && !f.Xls) ok = got == Json(Escaped(cell.Text));
                if (!ok && reader.DropsControls) ok = got == Json(Dropped(cell.Text, false));
                if (!ok && reader.XlsDropsControls && f.Xls) ok = got == Json(Dropped(cell.Text, true));
                if (!ok) diffs.push_back(where + ": " + Shown(got) + " instead of " + Shown(Json(cell.Text)));
            } else {
                char* end = nullptr;
                double n = got.empty() || got[0] == '"' ? NAN : std::strtod(got.c_str(), &end);
                bool ok = cell.Kind == 'n' ? n == cell.Number : std::fabs(n - cell.Number) < 0.5 / 86400000;
                if (!ok) diffs.push_back(where + ": " + Shown(got) + " instead of " + std::to_string(cell.Number));
            }
        }
        for (const auto& [at, value] : s->second)
            if (!cells.count(at))
                diffs.push_back(sheet + "!R" + std::to_string(at.first + 1) + "C" + std::to_string(at.second + 1) + ": " +
                                Shown(value) + " where the source has nothing");
    }
    for (const auto& [sheet, cells] : seen)
        if (!expected.count(sheet)) diffs.push_back("a sheet " + sheet + " the file should not have");
    return diffs;
}

// Why a reader cannot run here, or "" when it can.
std::string Unavailable(const std::string& reader) {
    auto missing = [](const std::string& cmd) { return Run(cmd + " >/dev/null 2>&1") != 0; };
    if (reader == "openpyxl" || reader == "pandas" || reader == "xlrd")
        return missing("/usr/bin/python3 -c 'import " + reader + "'") ? "python3-" + reader + " is not installed" : "";
    if (reader == "sheetjs" || reader == "exceljs") {
        const std::string module = reader == "sheetjs" ? "xlsx" : "exceljs";
        if (missing("command -v node")) return "node is not installed";
        if (!FileExists(NodeModules() + "/" + module + "/package.json"))
            return "the npm package " + module + " is not in " + NodeModules() + " (scripts/install-deps puts it there)";
        return "";
    }
    if (reader == "gnumeric") return missing("command -v ssconvert") ? "gnumeric's ssconvert is not installed" : "";
    if (missing("command -v soffice")) return "LibreOffice (soffice) is not installed";
    if (!InCI() && !std::getenv("SHEETMERE_SLOW_READERS"))
        return "LibreOffice takes a minute to start here: it runs in CI (CI=true) or with SHEETMERE_SLOW_READERS=1";
    return "";
}

// LibreOffice converts every file of the matrix in one start, to flat OpenDocument.
bool ConvertWithLibreOffice(TMatrix& m, std::string& failure) {
    static int done = 0;  // 1 converted, -1 failed
    static std::string error;
    if (!done) {
        const std::string lo = m.Dir.File("lo");
        std::string files, out;
        // The same base name for both formats: copies named after their format.
        for (const auto& f : m.Files) {
            std::string base = f.Path.substr(f.Path.rfind('/') + 1);
            std::string copy = m.Dir.File(base.substr(0, base.rfind('.')) + (f.Xls ? "_xls" : "_xlsx") + (f.Xls ? ".xls" : ".xlsx"));
            WriteFile(copy, ReadFile(f.Path));
            files += " " + ShellQuote(copy);
        }
        int rc = Run("HOME=" + ShellQuote(m.Dir.Path()) + " timeout 300 soffice --headless --norestore --convert-to fods --outdir " +
                         ShellQuote(lo) + files + " 2>&1",
                     &out);
        done = rc == 0 ? 1 : -1;
        error = out;
    }
    failure = done < 0 ? "LibreOffice failed: " + error : "";
    return done > 0;
}

class ReaderMatrix : public ::testing::TestWithParam<std::pair<TReader, bool>> {};

TEST_P(ReaderMatrix, EveryCellAsTheSource) {
    const TReader& reader = GetParam().first;
    const bool xls = GetParam().second;
    if (xls && !reader.Xls) {
        GTEST_SKIP() << reader.XlsSkip;
    }
    if (!xls && !reader.Xlsx) {
        GTEST_SKIP() << reader.Name << " reads only .xls";
    }
    if (reader.Name == "pandas" && xls) {
        // pandas refuses xlrd before 2.0.1 for .xls, and Debian ships 1.2.
        std::string version;
        testsupport::Run("/usr/bin/python3 -c 'import xlrd; print(xlrd.__version__)' 2>&1", &version);
        if (version.rfind("1.", 0) == 0) {
            GTEST_SKIP() << "pandas needs xlrd >= 2.0.1 for .xls; this machine has xlrd " << version;
        }
    }
    if (std::string why = Unavailable(reader.Name); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TMatrix& m = TMatrix::Get();
    ASSERT_EQ(m.Error, "");
    std::string failure;
    if (reader.Name == "libreoffice") {
        ASSERT_TRUE(ConvertWithLibreOffice(m, failure)) << failure;
    }
    for (const TFile& f : m.Files) {
        if (f.Xls != xls) continue;
        auto seen = ReadWith(reader.Name, f, failure);
        ASSERT_EQ(failure, "") << reader.Name << " cannot read " << f.Label();
        for (const auto& d : Differences(reader, f, Expected(f), seen)) ADD_FAILURE() << reader.Name << ", " << f.Label() << ": " << d;
    }
}

std::vector<std::pair<TReader, bool>> Params() {
    std::vector<std::pair<TReader, bool>> p;
    for (const auto& r : kReaders)
        for (bool xls : {false, true}) p.push_back({r, xls});
    return p;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderMatrix, ::testing::ValuesIn(Params()), [](const auto& info) {
    return info.param.first.Name + (info.param.second ? "_xls" : "_xlsx");
});

}  // namespace
