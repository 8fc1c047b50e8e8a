#pragma once
// Writes the shared-string part: the sst tag with the count, an si element per slot
// (rich text as it was read, without its layout blanks) and the end tag. The pieces are
// apart so that the part can be deflated while the sheets are written ahead.
#include <cstdint>

#include "workbook/OpcPackageWriter.h"
#include "workbook/Xc12DataSST.h"
#include "workbook/XmlWriter.h"

class TXLSXSharedStringsWriter {
public:
    // The whole part, from the table.
    static void Write(TOpcPackageWriter& pkg, const TXc12DataSST& sst);
    static void WriteStart(TXmlWriter& w, const TXc12DataSST& sst);
    // The si elements of slots first to last - 1.
    static void WriteItems(TXmlWriter& w, const TXc12DataSST& sst, std::uint32_t first, std::uint32_t last);
    static void WriteEnd(TXmlWriter& w);
};
