#pragma once
// Reads the styles part of a package. The part is kept whole and written back
// as it was; of its contents the model takes the number format of each cell
// format and the formats that are not built in (GetAsString needs them).
#include <string>

#include "workbook/Xc12DataStyleSheet.h"

class TXLSXStylesReader {
public:
    explicit TXLSXStylesReader(TXc12DataStyleSheet& styles);
    void Read(std::string xml, const std::string& partName, int maxDepth);

private:
    TXc12DataStyleSheet& FStyles;
};
