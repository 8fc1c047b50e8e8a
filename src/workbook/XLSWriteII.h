#pragma once
// XLSWriteII is the .xls writer: the BIFF8 workbook stream of a model, replaying the kept
// record order of the BIFF handler and generating the records that hold model
// data (styles, sheet list, shared strings, cells, dimensions).
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/BIFF5.h"

class TXc12DataSST;
class TXc12DataWorksheet;

class TXLSWriteII {
public:
    TXLSWriteII(const TBIFF5& biff, const TXc12Manager& model) : FBiff(biff), FModel(model) {}
    // The whole "Workbook" stream.
    std::string WriteStream();

    // The SST record and its CONTINUE records, then EXTSST, appended to out (whose
    // size is the stream position of the SST record). Exposed for the byte checks.
    static void WriteSST(std::string& out, const TXc12DataSST& sst);

private:
    void WriteGlobals();
    // The style records with the cell formats the program added (a bold font, number
    // formats, XFs) after the file's own, which keep their indexes.
    void WriteStyles();
    // The group of external references and names (as kept, sheet indexes fixed, or
    // empty) with the built-in filter name of each added sheet that has a filter, and
    // the workbook's own SUPBOOK and the EXTERNSHEET reference those names need.
    std::string WithFilterNames(const std::string& group) const;
    bool Filtered(std::size_t sheet) const;
    void WriteSheet(const TXc12DataWorksheet& sheet);
    void WriteRowRecords(const TXc12DataWorksheet& sheet);
    void WriteCells(const TXc12DataWorksheet& sheet);

    const TBIFF5& FBiff;
    const TXc12Manager& FModel;
    std::string FOut;
    std::vector<std::size_t> FBoundSheetPos;  // where each BOUNDSHEET's stream position goes
};
