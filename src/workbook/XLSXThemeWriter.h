#pragma once
// Writes xl/theme/theme1.xml, the Office theme, for a workbook that kept none of its own.
#include "workbook/OpcPackageWriter.h"

class TXLSXThemeWriter {
public:
    static void Write(TOpcPackageWriter& pkg);

private:
    static void WriteColourScheme(TXmlWriter& w);
    static void WriteFontScheme(TXmlWriter& w);
    static void WriteFormatScheme(TXmlWriter& w);
};
