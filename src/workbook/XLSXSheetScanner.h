#pragma once
// A hand-written scanner for the contents of a worksheet's sheetData element:
// rows and their cells, nothing else. It is fed the inflated part in chunks of
// any size (a cell may straddle two chunks: the unfinished tail is carried
// over), never builds a tree, and hands each row and each whole cell to its
// handler with attribute values and texts already decoded. A general XML
// parser costs several times as much per cell, and a sheet of a million rows
// holds ten million cells.
//
// It checks what it relies on: tags, attribute quoting, entity and character
// references, UTF-8 of texts, nesting depth; and it bounds what it carries
// (one row tag or one cell may not exceed MaxUnit bytes). Anything broken ends
// in an Exception. Comments, processing instructions and CDATA sections are
// understood; elements it does not know are reported and skipped.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class TXLSXSheetScanner {
public:
    struct TAttr {
        std::string_view Name;    // as written ("r", "x14ac:dyDescent")
        std::string_view Value;   // decoded
    };
    struct TCell {
        std::vector<TAttr> Attrs;
        bool HasV = false, HasF = false, HasIs = false;
        std::string_view V, F;        // decoded texts of v and f
        std::vector<TAttr> FAttrs;    // attributes of f
        // An inline string that is one plain t element: its decoded text in
        // IsText; anything else (runs, phonetic text) as the raw XML of the
        // whole is element in IsXml.
        bool IsPlain = false;
        std::string_view IsText, IsXml;
    };
    class THandler {
    public:
        virtual ~THandler() = default;
        virtual void OnRow(const std::vector<TAttr>& attrs) = 0;
        virtual void OnCell(const TCell& cell) = 0;
        // An element the scanner skipped (it was not a row, a cell or a part of a cell).
        virtual void OnUnknown(std::string_view qualifiedName) = 0;
        // Shared-strings mode: one si element, as plain (decoded) text or as
        // the raw XML of the whole element.
        virtual void OnString(bool plain, std::string_view textOrXml) {}
    };
    // What the scanner reads: the contents of sheetData, or those of the sst
    // root of the shared-strings part (si elements, the same way).
    enum class TMode { SheetData, SharedStrings };

    static constexpr std::size_t DefaultMaxUnit = 16u << 20;

    // firstLine: the line the sheetData start tag ends on (for messages).
    TXLSXSheetScanner(THandler& handler, std::string partName, int firstLine, int maxDepth = 256,
                      std::size_t maxUnit = DefaultMaxUnit, TMode mode = TMode::SheetData);

    // Feeds the bytes that follow the sheetData start tag. Once the end tag
    // of sheetData is reached, Done() is true and Rest() holds the bytes from
    // that end tag on that were fed; later bytes are not the scanner's.
    void Feed(const char* data, std::size_t size);
    bool Done() const { return FDone; }
    std::string_view Rest() const { return FRest; }
    // Raises when the part ended inside sheetData.
    void Finish();
    // Line of the place being scanned, and the number of line breaks scanned.
    int Line() const;
    int LinesScanned() const { return FLines; }

private:
    enum class TKind { Start, End, Empty };
    struct TTag {
        TKind Kind = TKind::Start;
        std::string_view Name;
    };

    std::size_t Scan(const char* begin, const char* end);
    const char* ParseTag(const char* p, const char* e, TTag& tag, std::vector<TAttr>& attrs, bool decode);
    const char* ParseCell(const char* p, const char* e);
    const char* ParseRichText(const char* tagStart, const char* afterTag, const char* e, const TTag& tag, bool& plain,
                              std::string_view& text, std::string_view& xml);
    const char* ReadText(const char* p, const char* e, std::string_view endName, std::string_view& text);
    const char* SkipElement(const char* p, const char* e, int depth);
    const char* SkipMarkup(const char* p, const char* e);
    std::string_view DecodeAttr(const char* p, std::string_view raw);
    std::string& Scratch();
    [[noreturn]] void Malformed(const char* at, const std::string& what);
    void CountLines(const char* b, const char* e);

    THandler& FHandler;
    std::string FPartName;
    int FFirstLine;
    int FMaxDepth;
    std::size_t FMaxUnit;
    TMode FMode;
    bool FDone = false;
    bool FInRow = false;
    std::string FRest;
    std::string FCarry;
    int FLines = 0;
    bool FPendingCR = false;
    const char* FScanBase = nullptr;   // start of the buffer being scanned (for line numbers)
    TCell FCell;
    std::string_view FCellName;        // qualified name of the cell being read
    std::string FRowName;              // qualified name of the open row
    std::vector<TAttr> FRowAttrs, FTmpAttrs;
    std::deque<std::string> FScratch;  // decoded texts of the current unit (stable addresses)
    std::size_t FScratchUsed = 0;
    std::vector<std::string_view> FUnknown;   // elements skipped in the unit being read
};
