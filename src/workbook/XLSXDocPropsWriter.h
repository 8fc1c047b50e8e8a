#pragma once
// Writes the document property parts: docProps/core.xml (kept as read, or fixed dates and
// no author) and docProps/app.xml (the sheet names), each with its package relationship.
#include "workbook/OpcPackageWriter.h"
#include "workbook/Xc12Manager.h"

class TXLSXDocPropsWriter {
public:
    static void WriteCore(TOpcPackageWriter& pkg, const TXc12Manager& model);
    static void WriteApp(TOpcPackageWriter& pkg, const TXc12Manager& model);
};
