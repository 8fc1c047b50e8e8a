#pragma once
// The style sheet of a workbook. A new workbook has the built-in default
// style sheet; a read workbook keeps the styles part it read and writes it back.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "workbook/Xc12Package.h"

class TXc12DataStyleSheet {
public:
    // Raw XML of the styles part of a read file (the whole part); empty for the
    // built-in default style sheet.
    std::string ReadXml;
    // Number format id of each cell format (cellXfs order), and the formats that
    // are not built in (id -> format code). Filled by the readers; the default
    // style sheet has one cell format with format 0 ("General").
    std::vector<std::uint16_t> XfNumFmtIds{0};
    std::map<std::uint16_t, std::string> NumFmts;

    // The FONT, FORMAT, XF, STYLE and PALETTE records of an .xls workbook (the
    // template's or a read file's), in file order.
    std::vector<TXLSBiffRecord> BiffRecords;

    bool IsDefault() const { return ReadXml.empty(); }
    void Reset() {
        ReadXml.clear();
        BiffRecords.clear();
        XfNumFmtIds.assign(1, 0);
        NumFmts.clear();
    }
    // Format code of a cell format: a custom one, a built-in one or "General".
    std::string NumFmtOfXf(std::uint16_t xf) const;
};
