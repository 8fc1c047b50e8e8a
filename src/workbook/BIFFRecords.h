#pragma once
// BIFF8 record ids, the markers of kept record sequences, and the little-endian
// byte helpers the .xls writer and reader share.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace biff {

enum : std::uint16_t {
    FORMULA = 0x0006, EOF_ = 0x000A, CALCCOUNT = 0x000C, CALCMODE = 0x000D, PRECISION = 0x000E,
    REFMODE = 0x000F, DELTA = 0x0010, ITERATION = 0x0011, PROTECT = 0x0012, PASSWORD = 0x0013,
    HEADER = 0x0014, FOOTER = 0x0015, EXTERNSHEET = 0x0017, NAME = 0x0018, WINDOWPROTECT = 0x0019,
    VERTICALPAGEBREAKS = 0x001A, HORIZONTALPAGEBREAKS = 0x001B, NOTE = 0x001C, SELECTION = 0x001D,
    DATEMODE = 0x0022, EXTERNNAME = 0x0023, LEFTMARGIN = 0x0026, RIGHTMARGIN = 0x0027,
    TOPMARGIN = 0x0028, BOTTOMMARGIN = 0x0029, PRINTHEADERS = 0x002A, PRINTGRIDLINES = 0x002B,
    FILEPASS = 0x002F, AUTOFILTERINFO = 0x009D, FONT = 0x0031, CONTINUE = 0x003C, WINDOW1 = 0x003D, BACKUP = 0x0040,
    PANE = 0x0041, CODEPAGE = 0x0042, DEFCOLWIDTH = 0x0055, WRITEACCESS = 0x005C, SAVERECALC = 0x005F,
    OBJPROTECT = 0x0063, COLINFO = 0x007D, GUTS = 0x0080, WSBOOL = 0x0081, GRIDSET = 0x0082,
    HCENTER = 0x0083, VCENTER = 0x0084, BOUNDSHEET = 0x0085, COUNTRY = 0x008C, HIDEOBJ = 0x008D,
    PALETTE = 0x0092, FNGROUPCOUNT = 0x009C, SETUP = 0x00A1, MULRK = 0x00BD, MULBLANK = 0x00BE,
    MMS = 0x00C1, DBCELL = 0x00D7, RSTRING = 0x00D6, BOOKBOOL = 0x00DA, XF = 0x00E0,
    INTERFACEHDR = 0x00E1, INTERFACEEND = 0x00E2, MERGEDCELLS = 0x00E5, MSODRAWINGGROUP = 0x00EB,
    SST = 0x00FC, LABELSST = 0x00FD, EXTSST = 0x00FF, TABID = 0x013D, USESELFS = 0x0160,
    DSF = 0x0161, SUPBOOK = 0x01AE, PROT4REV = 0x01AF, CONDFMT = 0x01B0, CF = 0x01B1,
    DVAL = 0x01B2, REFRESHALL = 0x01B7, HLINK = 0x01B8, PROT4REVPASS = 0x01BC, DV = 0x01BE,
    RECALCID = 0x01C1, DIMENSIONS = 0x0200, BLANK = 0x0201, NUMBER = 0x0203, LABEL = 0x0204,
    BOOLERR = 0x0205, STRING = 0x0207, ROW = 0x0208, INDEX = 0x020B, ARRAY = 0x0221,
    DEFAULTROWHEIGHT = 0x0225, TABLE = 0x0236, WINDOW2 = 0x023E, RK = 0x027E, STYLE = 0x0293,
    FORMAT = 0x041E, SHRFMLA = 0x04BC, BOF = 0x0809, HLINKTOOLTIP = 0x0800, FEATHEADR = 0x0867,
    // Older ids of the same records in BIFF5 files.
    FORMULA_BIFF5 = 0x0406, DIMENSIONS_BIFF2 = 0x0000,
};

// Markers standing for a group of records in a kept record sequence.
enum : std::uint16_t {
    mkStyles = 0x8001,      // FONT, FORMAT, XF, STYLE, PALETTE
    mkSheets = 0x8002,      // BOUNDSHEET
    mkNames = 0x8003,       // SUPBOOK, EXTERNSHEET, EXTERNNAME, NAME
    mkDrawingGroup = 0x8004,
    mkSST = 0x8005,         // SST, EXTSST
    mkPageBreaks = 0x8101,
    mkHeaderFooter = 0x8102,
    mkMargins = 0x8103,
    mkColInfo = 0x8104,
    mkCells = 0x8105,
    mkSheetTail = 0x8106,   // PANE, SELECTION, merged cells, CF, hyperlinks, validation
};

// Most data bytes of one record; longer data continues in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline double F64(const std::uint8_t* p) {
    double d;
    std::memcpy(&d, p, 8);  // little-endian hosts only (the program runs on x86-64 and arm64)
    return d;
}

inline void Put16(std::string& s, std::uint32_t v) {
    char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    s.append(b, 2);
}
inline void Put32(std::string& s, std::uint32_t v) {
    char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    s.append(b, 4);
}
inline void Put8(std::string& s, std::uint32_t v) { s.push_back(static_cast<char>(v)); }
inline void PutF64(std::string& s, double d) {
    char b[8];
    std::memcpy(b, &d, 8);
    s.append(b, 8);
}
inline void Patch16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void Patch32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A record with header; data past kMaxRecordData goes into CONTINUE records.
void PutRecord(std::string& out, std::uint16_t id, std::string_view data);

// UTF-8 to UTF-16 code units (invalid bytes become U+FFFD) and back.
std::u16string Utf16(std::string_view utf8);
std::string Utf8(std::u16string_view utf16);
// The 16-bit characters of a text, little-endian.
void PutUtf16(std::string& out, std::u16string_view text);
// XLUnicodeString with 16-bit characters: count (16 bits), flags 1, characters.
void PutUnicodeString16(std::string& out, std::string_view utf8);

// RK form of a number ([MS-XLS] RkNumber), when it has one.
bool RkEncode(double value, std::uint32_t& rk);
double RkDecode(std::uint32_t rk);

}  // namespace biff
