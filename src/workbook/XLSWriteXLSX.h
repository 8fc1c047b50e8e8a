#pragma once
// Writes the workbook model as an .xlsx package (SpreadsheetML in a zip).
#include "workbook/XLSZipArchive.h"
#include "workbook/Xc12Manager.h"

class TXLSWriteXLSX {
public:
    TXLSWriteXLSX();
    ~TXLSWriteXLSX();
    // Writes the whole package into stream; any error ends the write and is raised.
    void Write(TXc12Manager& model, TXLSFileStream& stream);
};
