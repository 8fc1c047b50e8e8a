#pragma once
// Helpers of the end-to-end export tests: session files, runs of the sheetmere executable
// with its settings in a test folder, and workbooks as openpyxl reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "support/TestSupport.h"

namespace exportsupport {

using testsupport::TempDir;

// A session file: the [Unload] keys given, then a [SourceDB] section when there is one.
inline std::string Session(const std::string& unloadKeys, const std::string& sourceDb) {
    std::string text = "[Unload]\r\n" + unloadKeys;
    if (!sourceDb.empty()) text += "\r\n[SourceDB]\r\n" + sourceDb;
    return text;
}

inline std::string SqliteSourceDb(const std::string& db) { return "DBType=SQLite\r\nDatabase=" + db + "\r\n"; }

struct TRun {
    int code;
    std::string log;
    std::string out;
};

// Runs sheetmere in the folder with the arguments; settings go to the folder's .config,
// not the user's. env: extra "NAME=value" assignments for the process, already quoted.
inline TRun RunSheetmere(const TempDir& dir, const std::vector<std::string>& args, bool withLog = true,
                         const std::string& env = "") {
    using testsupport::ShellQuote;
    std::string cmd = "cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                      " XDG_CONFIG_HOME=" + ShellQuote(dir.File(".config")) + " " + env + " " +
                      ShellQuote(testsupport::ExePath());
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    if (withLog) cmd += " logfile=" + ShellQuote(dir.File("run.log"));
    cmd += " 2>&1";
    TRun r;
    r.code = testsupport::Run(cmd, &r.out);
    r.log = FileExists(dir.File("run.log")) ? testsupport::ReadFile(dir.File("run.log")) : "";
    if (withLog) std::remove(dir.File("run.log").c_str());
    return r;
}

// Every sheet of a workbook as openpyxl reads it: name, then rows of typed cells
// ("n:" number, "s:" text, "-" empty), one row per line, cells separated by "|".
inline const char* kDump = R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("#" + ws.title)
    for row in ws.iter_rows(values_only=True):
        cells = []
        for v in row:
            if v is None: cells.append("-")
            elif isinstance(v, bool): cells.append("b:" + str(v))
            elif isinstance(v, (int, float)): cells.append("n:" + repr(float(v)))
            else: cells.append("s:" + str(v))
        print("|".join(cells))
)PY";

inline std::map<std::string, std::vector<std::string>> Dump(const std::string& xlsx) {
    std::string out;
    int rc = testsupport::RunPython(kDump, {xlsx}, &out);
    EXPECT_EQ(rc, 0) << out;
    std::map<std::string, std::vector<std::string>> sheets;
    std::string current;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? out.size() : nl + 1;
        if (!line.empty() && line[0] == '#') {
            current = line.substr(1);
            sheets[current];
        } else {
            sheets[current].push_back(line);
        }
    }
    return sheets;
}

inline std::vector<std::string> SheetOrder(const std::string& xlsx) {
    std::string out;
    testsupport::RunPython("import sys, openpyxl\nprint('|'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))",
                           {xlsx}, &out);
    std::vector<std::string> names;
    size_t b = 0;
    while (b <= out.size()) {
        size_t e = out.find_first_of("|\n", b);
        if (e == std::string::npos) e = out.size();
        if (e > b) names.push_back(out.substr(b, e - b));
        b = e + 1;
    }
    return names;
}

// Whether each line occurs in the log; a failure names the line and shows the log.
inline void ExpectLogLines(const std::string& log, const std::vector<std::string>& lines) {
    for (const auto& line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace exportsupport
