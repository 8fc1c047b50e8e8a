#pragma once
// Small types shared by the workbook model, its writers and its readers.
#include <cstdint>
#include <string>
#include <string_view>

// File format of a workbook. The values are those stored by older tools; keep them.
enum TXLSVersion : int {
    xvNone = 0,
    xvExcelUnknown = 1,
    xvExcel21 = 2,
    xvExcel30 = 3,
    xvExcel40 = 4,
    xvExcel50 = 5,
    xvExcel97 = 6,
    xvExcel2007 = 7,
};

// Size limits of the two formats the program writes.
constexpr std::uint32_t XLS97_MAX_ROWS = 65536;
constexpr std::uint32_t XLS97_MAX_COLS = 256;
constexpr std::uint32_t XLSX_MAX_ROWS = 1048576;
constexpr std::uint32_t XLSX_MAX_COLS = 16384;

// What a cell holds. The program itself only creates numbers and strings; the
// other kinds come from files that were read.
enum class TXLSCellType : std::uint8_t {
    Blank,    // style only
    Number,
    String,   // index into the shared-string table
    Boolean,
    Error,
    Formula,  // formula text and cached result: see TXLSFormula
};

// The cell error values of SpreadsheetML, in this order (the code stored in a cell).
enum class TXLSCellError : std::uint8_t {
    Null,   // #NULL!
    Div0,   // #DIV/0!
    Value,  // #VALUE!
    Ref,    // #REF!
    Name,   // #NAME?
    Num,    // #NUM!
    NA,     // #N/A
    GettingData,  // #GETTING_DATA
};
const char* XLSErrorText(TXLSCellError error);
// Code of an error text; false when the text is no error value.
bool XLSErrorFromText(const std::string& text, TXLSCellError& error);

// Row record flags.
enum : std::uint8_t {
    rfHidden = 0x01,
    rfCustomHeight = 0x02,
    rfCollapsed = 0x04,
    rfThickTop = 0x08,
    rfThickBottom = 0x10,
    rfPhonetic = 0x20,
    rfCustomFormat = 0x40,  // Style applies to the whole row
    rfPresent = 0x80,       // the row has a record at all
};

constexpr std::uint16_t XLS_ROW_NO_HEIGHT = 0xFFFF;   // the row has no height of its own
constexpr std::uint16_t XLS_DEFAULT_ROW_HEIGHT = 300; // twips: 15 points

// Attributes of one row. A row that receives its first cell without a record
// gets Default(): no flags, style 0, outline 0, 300 twips.
struct TXLSRowRecord {
    std::uint16_t Height = XLS_ROW_NO_HEIGHT;  // twips
    std::uint16_t Style = 0;
    std::uint8_t Flags = 0;
    std::uint8_t OutlineLevel = 0;

    bool Present() const { return Flags & rfPresent; }
    static TXLSRowRecord Default() { return {XLS_DEFAULT_ROW_HEIGHT, 0, rfPresent, 0}; }
};

// First/last row and column of the cells that hold a value; Empty() when none.
struct TXLSDimension {
    std::int32_t FirstRow = -1;
    std::int32_t LastRow = -1;
    std::int32_t FirstCol = -1;
    std::int32_t LastCol = -1;
    bool Empty() const { return LastRow < 0; }
};

// "A1"-style reference of a zero-based column and row; column letters alone.
std::string XLSColumnName(std::uint32_t col);
std::string XLSCellRef(std::uint32_t col, std::uint32_t row);

// Text of a number as the workbook files and GetAsString show it: "." as
// decimal separator, no grouping, at most 15 significant digits, no trailing
// zeros; plain notation for decimal exponents -4..14, else mantissa "E"
// exponent (1E15, 1.5E-7). Writes at most 32 bytes to out, returns the length.
std::size_t XLSNumberText(double value, char* out);
std::string XLSNumberText(double value);
// Decimal text of an integer; returns the length (at most 20 bytes).
std::size_t XLSIntText(std::int64_t value, char* out);

// The readers' side: value texts as the .xlsx parts hold them.
// A cell reference ("B7", "$B$7"; a ":" may follow); false when malformed or
// outside the sheet.
bool XLSParseCellRef(std::string_view text, std::uint32_t& col, std::uint32_t& row);
// Decimal digits alone. Like std::from_chars, a text that goes on after its
// digits still sets value to them (and gives false).
bool XLSParseUInt(std::string_view text, std::uint64_t& value);
// A number as a cell holds it ("12", "-0.5", "1.5E-7").
bool XLSParseNumber(std::string_view text, double& value);
// An ISO 8601 date ("2024-03-05", "2024-03-05T10:20:30.5Z", or a time alone,
// "10:20:30") as a serial day number of the 1900 date system.
bool XLSParseIsoDate(std::string_view text, double& serial);
// Cell texts carry characters XML can not hold as "_xHHHH_"; the model keeps
// the decoded text (the XML writer escapes again).
std::string XLSXDecodeText(const std::string& text);

// Sheet names compare ignoring letter case (ASCII, Latin-1, Greek and Cyrillic
// letters); the text is UTF-8.
std::string XLSUpperCase(const std::string& text);
bool XLSSameName(const std::string& a, const std::string& b);
// The first n characters (code points) of a UTF-8 text.
std::string XLSCutChars(const std::string& text, std::size_t n);

// ISA-L's deflate, inflate and CRC routines (AVX-512 on current processors) return with
// the upper halves of the vector registers in use. Until they are cleared every SSE
// instruction of that thread (the compiler's own 16-byte copies included) is slowed
// many times over: a million shared strings took 160 ms after one CRC instead of 13.
// Called after each of those calls.
void XLSClearUpperVectors();
