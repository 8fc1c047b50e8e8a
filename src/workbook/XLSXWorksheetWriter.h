#pragma once
// Writes a worksheet part in three pieces: everything before the rows (the dimension
// included), the rows of a cell store, and everything after them. The rows are the hot
// loop of a large export: each cell goes straight into the writer's buffer.
#include <cstddef>
#include <string>

#include "workbook/XLSCellMMU.h"
#include "workbook/Xc12DataWorksheet.h"
#include "workbook/XmlWriter.h"

class TXLSXWorksheetWriter {
public:
    // The part name of the index-th sheet (from 0): xl/worksheets/sheetN.xml.
    static std::string PartName(std::size_t index);
    static void WriteStart(TXmlWriter& w, const TXc12DataWorksheet& sheet);
    static void WriteRows(TXmlWriter& w, const TXLSCellMMU& cells);
    static void WriteEnd(TXmlWriter& w, const TXc12DataWorksheet& sheet);
};
