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
#include <memory>
#include <string>

#include "workbook/XLSWorkbook.h"

class TBIFF5;

class TXLSXStreamWriter;

class TXLSDocument : public TXLSWorkbook {
public:
    TXLSDocument();
    ~TXLSDocument() override;

    std::string Filename;
    // Streaming modes that pass cells through callbacks; kept for callers that
    // set them, the program always leaves them false.
    bool DirectRead = false;
    bool DirectWrite = false;

    // xvExcel97 exactly while the workbook has its BIFF handler.
    TXLSVersion Version() const { return FBIFF ? xvExcel97 : xvExcel2007; }
    // Switches the format. To xvExcel97 the workbook starts over from the
    // built-in empty .xls (warning 6003 when it held anything); to xvExcel2007
    // the BIFF handler goes and sheets and cells stay.
    void SetVersion(TXLSVersion version);
    // The BIFF handler (version xvExcel97), or nullptr.
    TBIFF5* BIFF() { return FBIFF.get(); }

    // Loads Filename (see the readers).
    void Read();
    // Writes Filename in the current version; file-system errors and write
    // errors are raised with their message. The file is replaced whole or not at all.
    void Write();

    // Rows were added below a sheet read from the file: a filter of the sheet that
    // reached its last row (lastRow, zero-based) reaches newLastRow now, in the sheet and
    // in the name that holds its range. False when the sheet has no such filter.
    bool ExtendFilter(int sheet, int lastRow, int newLastRow);

    // Whether the file is a whole workbook: a package whose directory reads and that holds
    // its content types, or a compound file with a workbook stream. What a backup is made of.
    static bool IsWholeWorkbook(const std::string& fileName);

    // A new .xlsx file written while it fills (version xvExcel2007, nothing read): from
    // here on the file is being made beside Filename, StreamRows hands the rows a sheet
    // holds so far to it, EndStreamedSheet ends the sheet being written (before the
    // sheet list changes), and Write finishes the file. The cells handed over are gone
    // from the model; the sheet keeps its dimension.
    void BeginStreamedWrite();
    bool Streaming() const { return FStreamer != nullptr; }
    void StreamRows(TXLSWorksheet& sheet, std::size_t columns);
    void EndStreamedSheet();

private:
    void ReadBiff(const std::string& bytes);
    std::unique_ptr<TBIFF5> FBIFF;
    std::unique_ptr<TXLSXStreamWriter> FStreamer;
};
