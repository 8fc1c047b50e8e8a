#pragma once
// Part of the workbook data model (Xc12). The style sheet of a workbook. A new workbook has the
// built-in default style sheet; a read workbook keeps the styles part it read and writes it
// back.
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

    // Fonts of the sheet as read (the default style sheet has one).
    std::uint32_t FontCount = 1;

    // Cell formats the program adds (a bold font, a number format), after those of the
    // sheet; read ones keep their indexes. Each distinct one is added once.
    struct TAddedXf {
        bool Bold = false;
        std::uint16_t NumFmtId = 0;
    };
    std::vector<TAddedXf> AddedXfs;
    std::vector<std::uint16_t> AddedNumFmtIds;  // custom ids first used by AddedXfs
    // The index of a cell format with the bold font and/or the number format code,
    // added when there is none yet.
    std::uint16_t AddCellFormat(bool bold, const std::string& numFmtCode);
    bool HasAdded() const { return !AddedXfs.empty(); }
    std::uint32_t AddedBoldFontId() const { return FontCount; }
    std::uint32_t FirstAddedXf() const { return static_cast<std::uint32_t>(XfNumFmtIds.size() - AddedXfs.size()); }
    // The styles part of a read file with the added formats spliced in (counts raised,
    // nothing of the file's own renumbered).
    std::string ReadXmlWithAdded() const;
    // One added cell format as an xf element (element prefix of the styles part).
    std::string AddedXfXml(const TAddedXf& x, const std::string& prefix = "") const;

    bool IsDefault() const { return ReadXml.empty(); }
    void Reset() {
        ReadXml.clear();
        BiffRecords.clear();
        XfNumFmtIds.assign(1, 0);
        NumFmts.clear();
        FontCount = 1;
        AddedXfs.clear();
        AddedNumFmtIds.clear();
    }
    // Format code of a cell format: a custom one, a built-in one or "General".
    std::string NumFmtOfXf(std::uint16_t xf) const;
};
