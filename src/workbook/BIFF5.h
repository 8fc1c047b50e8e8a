#pragma once
// TBIFF5 is the .xls side of a workbook: the BIFF8 (Excel 97-2003) format, whatever the
// class name says. The BIFF handler of a workbook in version xvExcel97: the record order of the
// workbook globals as read (the template's or a file's) and every other stream
// of the compound file, kept so that a rewrite puts them back. The per-sheet
// record sequences live with the data-model sheets (TXc12DataWorksheet::
// BiffRecords), so inserting, deleting and moving sheets needs no bookkeeping here.
#include <string>
#include <vector>

#include "workbook/CompoundFile.h"
#include "workbook/Xc12Package.h"

class TXc12Manager;

using TRecordStorageGlobals = std::vector<TXLSBiffRecord>;
using TRecordStorageSheet = std::vector<TXLSBiffRecord>;

class TBIFF5 {
public:
    TRecordStorageGlobals Globals;
    // Every stream and storage of the read file except "Workbook" and "Book".
    TCompoundEntry Streams;

    // Reads an .xls file's bytes into the model (cleared first) and this
    // handler. Raises "The file is not an Excel workbook" and "Bad record in
    // file" (with the place) for what it can not read.
    void Read(const std::string& bytes, TXc12Manager& model);
    // Writes the model as a compound file to path (through a temporary file in
    // the same folder that replaces the target only once it is complete).
    void Write(const std::string& path, const TXc12Manager& model) const;
    // The compound file's bytes (Write without the file).
    std::string WriteBytes(const TXc12Manager& model) const;

    // The compound file of the model: the kept streams and the new workbook stream.
    TCompoundEntry Container(const TXc12Manager& model) const;
    // The built-in filter name of the read sheet of that name: its range's last row
    // moves from lastRow (or below) to newLastRow. False when it has none.
    bool ExtendFilter(const std::string& sheetName, int lastRow, int newLastRow);
    // The records of a sheet added by the program.
    static const TRecordStorageSheet& DefaultSheetRecords();

    // The sheet names of the read file by position. The kept references to
    // sheets (EXTERNSHEET, the sheet of a local NAME) go through them: when the
    // file is written they point at the sheet of that name wherever it now
    // stands, so a sheet that is replaced (deleted and added again under its
    // name) keeps the formulas and names that refer to it, as the text formulas
    // of .xlsx do; a reference to a sheet that is gone becomes #REF!.
    std::vector<std::string> ReadSheetNames;

    // The kept globals group of external references and names, with every sheet
    // index set to the current position of its sheet.
    std::string FixSheetIndexes(const std::string& group, const TXc12Manager& model) const;
    // The active and first visible tab of a kept WINDOW1 within the sheet count.
    static std::string FixWindow1(const std::string& data, int sheetCount);
};

// The bytes of the built-in empty .xls workbook (made once, by our own code).
const std::string& XLSEmptyTemplate();
