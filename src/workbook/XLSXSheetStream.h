#pragma once
// Feeds a part to Expat, except for the contents of one element (sheetData
// of a worksheet, the root of the shared strings), which go to the sheet
// scanner: Expat sees "<sheetData ...>" directly followed by "</sheetData>".
// The start tag is found in the byte stream and confirmed by Expat through
// the handler's flag (a "<sheetData" in a comment is no start tag).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "workbook/XLSXSheetScanner.h"
#include "workbook/XmlReader.h"

class TXLSXSheetStream {
public:
    // inTarget: the XML handler's flag, true while Expat is inside the
    // element; scannerSlot: where the scanner is published once it runs.
    TXLSXSheetStream(TXmlReader& reader, TXLSXSheetScanner::THandler& handler, const bool& inTarget,
                     TXLSXSheetScanner*& scannerSlot, std::string_view target, TXLSXSheetScanner::TMode mode, int maxDepth);

    void Feed(const char* d, size_t n);
    void Finish();

private:
    enum class TState { Prefix, Data, Tail };

    void ScanPrefix();
    static bool IsNameByte(char c);
    void Give(size_t n);
    void EndData();

    TXmlReader& FReader;
    TXLSXSheetScanner::THandler& FHandler;
    const bool& FInTarget;
    TXLSXSheetScanner*& FScannerSlot;
    std::string_view FTarget;
    TXLSXSheetScanner::TMode FMode;
    int FMaxDepth;
    TState FState = TState::Prefix;
    std::string FPending;
    std::unique_ptr<TXLSXSheetScanner> FScanner;
};
