/*
 * Routes the bytes of one part between a general XML reader and a TXLSXSheetScanner in three
 * states. In Prefix, bytes go to the reader, except that an unfinished tag at the end of a chunk
 * is held back until its end arrives. Once the reader has taken a start tag of the target and the
 * inTarget flag is set, the bytes after it go to a new scanner, also published through the slot.
 * When the scanner is done, its Rest and every later chunk go back to the reader (Tail).
 */
#include "workbook/XLSXSheetStream.h"

TXLSXSheetStream::TXLSXSheetStream(TXmlReader& reader, TXLSXSheetScanner::THandler& handler, const bool& inTarget,
                                   TXLSXSheetScanner*& scannerSlot, std::string_view target, TXLSXSheetScanner::TMode mode,
                                   int maxDepth)
    : FReader(reader), FHandler(handler), FInTarget(inTarget), FScannerSlot(scannerSlot), FTarget(target), FMode(mode),
      FMaxDepth(maxDepth) {}

void TXLSXSheetStream::Feed(const char* d, size_t n) {
    if (FState == TState::Tail) {
        FReader.Feed(d, n);
    } else if (FState == TState::Data) {
        FScanner->Feed(d, n);
        if (FScanner->Done()) EndData();
    } else {
        FPending.append(d, n);
        ScanPrefix();
    }
}

void TXLSXSheetStream::Finish() {
    if (FState == TState::Prefix) {
        // The target never started, so the held-back bytes still go to the reader before it
        // finishes.
        FReader.Feed(FPending.data(), FPending.size());
        FPending.clear();
    } else if (FState == TState::Data) {
        FScanner->Finish();
    }
    FReader.Finish();
}

void TXLSXSheetStream::ScanPrefix() {
    size_t i = 0;
    for (;;) {
        // Names are compared without their prefix, so "x:sheetData" matches a target of
        // "sheetData".
        size_t lt = FPending.find('<', i);
        if (lt == std::string::npos) {
            Give(FPending.size());
            return;
        }
        size_t q = lt + 1;
        while (q < FPending.size() && IsNameByte(FPending[q])) ++q;
        // This also covers a '<' that is the last byte held.
        if (q >= FPending.size()) {   // the name goes on in the next chunk
            Give(lt);
            return;
        }
        std::string_view name(FPending.data() + lt + 1, q - lt - 1);
        size_t colon = name.rfind(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != FTarget) {
            i = q;
            continue;
        }
        size_t r = q;
        char quote = 0;
        // Quotes are tracked so that a '>' inside an attribute value does not end the tag.
        for (; r < FPending.size(); ++r) {
            char c = FPending[r];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (r >= FPending.size()) {   // the tag goes on in the next chunk
            Give(lt);
            return;
        }
        // The reader gets everything up to and including the tag, so it is the reader that decides
        // whether the target has started.
        FReader.Feed(FPending.data(), r + 1);
        if (!FInTarget) {   // not the start tag of the element sought
            FPending.erase(0, r + 1);
            i = 0;
            continue;
        }
        // Copied out before FPending is cleared and its memory released.
        std::string rest = FPending.substr(r + 1);
        FPending.clear();
        FPending.shrink_to_fit();
        FScanner = std::make_unique<TXLSXSheetScanner>(FHandler, FReader.PartName(), FReader.Line(), FMaxDepth,
                                                       TXLSXSheetScanner::DefaultMaxUnit, FMode);
        FScannerSlot = FScanner.get();
        FState = TState::Data;
        FScanner->Feed(rest.data(), rest.size());
        if (FScanner->Done()) EndData();
        return;
    }
}

bool TXLSXSheetStream::IsNameByte(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':' ||
           u == '.' || u == '-' || u >= 0x80;
}

void TXLSXSheetStream::Give(size_t n) {
    FReader.Feed(FPending.data(), n);
    FPending.erase(0, n);
}

void TXLSXSheetStream::EndData() {
    FState = TState::Tail;
    // Lets the reader's line numbers count the lines the scanner consumed.
    FReader.LineOffset = FScanner->LinesScanned();
    std::string_view rest = FScanner->Rest();
    FReader.Feed(rest.data(), rest.size());
}
