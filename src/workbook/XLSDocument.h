#pragma once
// A workbook with its file: version (format), reading and writing.
//
// How the row writer uses it:
//   TXLSDocument doc;                      // version xvExcel2007, one sheet "Sheet1"
//   doc.Filename = path;
//   doc.SetVersion(xvExcel2007);           // from the file name
//   if (exists) doc.Read();                // may change the version to the file's real format
//   doc.Insert(i, 1); doc.Items(i).SetName("T");
//   doc.Items(i).SetAsString(col, row, text); doc.Items(i).SetAsFloat(col, row, value);
//   doc.Write();                           // writes Filename in the current version
// Columns and rows are zero-based; the limits are XLSX_MAX_ROWS x XLSX_MAX_COLS
// for .xlsx and XLS97_MAX_ROWS x XLS97_MAX_COLS for .xls.
#include <string>

#include "workbook/XLSWorkbook.h"

class TXLSDocument : public TXLSWorkbook {
public:
    TXLSDocument();
    ~TXLSDocument() override;

    std::string Filename;
    // Streaming modes that pass cells through callbacks; kept for callers that
    // set them, the program always leaves them false.
    bool DirectRead = false;
    bool DirectWrite = false;

    TXLSVersion Version() const { return FManager.Version; }
    // Switches the format. xvExcel97 is refused for now (the .xls writer is
    // not available); xvExcel2007 keeps sheets and cells.
    void SetVersion(TXLSVersion version);

    // Loads Filename (see the readers).
    void Read();
    // Writes Filename in the current version; file-system errors and write
    // errors are raised with their message.
    void Write();
};
