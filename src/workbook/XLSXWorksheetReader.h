#pragma once
// Reads a worksheet part into its sheet, streamed: a sheet of a million rows
// never becomes an element tree. Rows and cells go through the sheet scanner
// straight into the cell store (a read cell keeps exactly its value and its
// own style); the other elements of the sheet are kept as raw XML in schema
// order, and its relationships with them.
#include <string>

#include "workbook/XLSWorksheet.h"

class TXLSReadXLSX;
class TXLSXSharedStringsReader;

class TXLSXWorksheetReader {
public:
    // strings: the reader of the workbook's shared strings, which may still
    // be reading; date1904: the workbook counts days from 1904.
    TXLSXWorksheetReader(TXLSReadXLSX& owner, TXLSXSharedStringsReader& strings, bool date1904);
    void Read(const std::string& partName, TXLSWorksheet& sheet);

private:
    TXLSReadXLSX& FOwner;
    TXLSXSharedStringsReader& FStrings;
    bool FDate1904;
};
