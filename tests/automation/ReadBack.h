#pragma once
// Workbooks of either format as their independent readers see them: openpyxl for .xlsx,
// xlrd for .xls. Each cell is typed: "n:" number (Python's repr of the float), "s:" text,
// "b:" boolean, "d:" date or time (ISO form, as the reader turns the serial into one), "-"
// empty. Sheets come in file order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace readback {

inline const char* kReadBack = R"PY(
import sys, datetime
path = sys.argv[1]
def show(v):
    if v is None or v == "": return "-"
    if isinstance(v, bool): return "b:" + str(v)
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)): return "d:" + v.isoformat()
    if isinstance(v, (int, float)): return "n:" + repr(float(v))
    return "s:" + str(v).replace("\n", "\\n")
if path.lower().endswith(".xls"):
    import xlrd
    wb = xlrd.open_workbook(path)
    for ws in wb.sheets():
        print("#" + ws.name)
        for r in range(ws.nrows):
            cells = []
            for c in ws.row(r):
                if c.ctype == xlrd.XL_CELL_DATE:
                    v = xlrd.xldate_as_datetime(c.value, wb.datemode)
                    cells.append(show(v.time() if c.value < 1 else v))
                elif c.ctype == xlrd.XL_CELL_BOOLEAN: cells.append(show(bool(c.value)))
                elif c.ctype == xlrd.XL_CELL_NUMBER: cells.append(show(c.value))
                elif c.ctype == xlrd.XL_CELL_TEXT: cells.append(show(c.value))
                else: cells.append("-")
            print("|".join(cells))
else:
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        print("#" + ws.title)
        for row in ws.iter_rows(values_only=True):
            print("|".join(show(v) for v in row))
)PY";

using TSheets = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline TSheets ReadBack(const std::string& file) {
    std::string out;
    EXPECT_EQ(testsupport::RunPython(kReadBack, {file}, &out), 0) << out;
    TSheets sheets;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? out.size() : nl + 1;
        if (!line.empty() && line[0] == '#')
            sheets.push_back({line.substr(1), {}});
        else if (!sheets.empty())
            sheets.back().second.push_back(line);
    }
    return sheets;
}

// The rows of the first sheet.
inline std::vector<std::string> FirstSheet(const std::string& file) {
    TSheets sheets = ReadBack(file);
    return sheets.empty() ? std::vector<std::string>{} : sheets[0].second;
}

inline std::vector<std::string> SheetNames(const std::string& file) {
    std::vector<std::string> names;
    for (const auto& s : ReadBack(file)) names.push_back(s.first);
    return names;
}

}  // namespace readback
