#pragma once
// Writes xl/workbook.xml: the sheets in order with their relationship ids, around them
// what a read workbook kept (its ids remapped, a full recalculation asked for) or the
// defaults of a new one.
#include <map>
#include <string>
#include <vector>

#include "workbook/OpcPackageWriter.h"
#include "workbook/Xc12Manager.h"

class TXLSXWorkbookWriter {
public:
    // sheetIds: each sheet's relationship id; keptIds: the ids the writer gave the kept
    // relationships, by the id they had.
    static void Write(TOpcPackageWriter& pkg, const TXc12Manager& model, const std::vector<std::string>& sheetIds,
                      const std::map<std::string, std::string>& keptIds);

private:
    static void WriteStart(TXmlWriter& w, const TXc12WorkbookSettings& s);
    static void WriteSheets(TXmlWriter& w, const TXc12Manager& model, const std::vector<std::string>& sheetIds);
};

// Rewrites r:id="old" references of raw XML to the ids the writer gave.
std::string XLSRemapRelIds(const std::string& xml, const std::map<std::string, std::string>& ids);
