#pragma once
// Writes xl/styles.xml: the read part as it was (with the formats the export added), or
// for a new workbook the default font, fills, border and Normal style followed by the
// formats the export added.
#include "workbook/OpcPackageWriter.h"
#include "workbook/Xc12Manager.h"

class TXLSXStylesWriter {
public:
    static void Write(TOpcPackageWriter& pkg, const TXc12Manager& model);

private:
    static void WriteNumFmts(TXmlWriter& w, const TXc12DataStyleSheet& styles);
    static void WriteFonts(TXmlWriter& w, bool bold);
    static void WriteFillsAndBorders(TXmlWriter& w);
    static void WriteCellXfs(TXmlWriter& w, const TXc12DataStyleSheet& styles);
};
