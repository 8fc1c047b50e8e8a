// The .xls (BIFF8) side of a workbook: the kept records of the workbook globals and the
// compound file written from a model.
#include "workbook/BIFF5.h"

#include "base/Exception.h"
#include "workbook/XLSTypes.h"
#include "workbook/BIFFRecords.h"
#include "workbook/XLSWriteII.h"
#include "workbook/Xc12Manager.h"

using namespace biff;

namespace {

// The two little-endian bytes of v, used as the whole data of a one-value record.
std::string D16(std::uint32_t v) {
    std::string s;
    Put16(s, v);
    return s;
}

// Joins complete records, headers included, into one string. A group marker carries this string as
// its data.
std::string Group(std::initializer_list<std::pair<std::uint16_t, std::string>> records) {
    std::string s;
    for (const auto& [id, data] : records) PutRecord(s, id, data);
    return s;
}

std::string F64Data(double d) {
    std::string s;
    PutF64(s, d);
    return s;
}

// Builds the record sequence of a sheet the program adds, in the order the writer emits it. The mk
// entries are group markers whose data is either empty or a Group string holding that group's
// records. DIMENSIONS, mkPageBreaks, mkColInfo and mkCells carry empty data here.
TRecordStorageSheet MakeDefaultSheet() {
    TRecordStorageSheet r;
    auto add = [&](std::uint16_t id, std::string data) { r.push_back({id, std::move(data)}); };
    std::string bof;
    Put16(bof, 0x0600);
    Put16(bof, 0x0010);
    Put16(bof, 6319);
    Put16(bof, 1997);
    Put32(bof, 0x000080C9);
    Put32(bof, 0x00000106);
    add(BOF, bof);
    add(CALCMODE, D16(1));
    add(CALCCOUNT, D16(100));
    add(REFMODE, D16(1));
    add(ITERATION, D16(0));
    add(DELTA, F64Data(0.001));
    add(SAVERECALC, D16(1));
    add(PRINTGRIDLINES, D16(0));
    add(PRINTHEADERS, D16(0));
    add(GRIDSET, D16(1));
    add(GUTS, std::string(8, '\0'));
    std::string drh;
    Put16(drh, 0);
    Put16(drh, 255);
    add(DEFAULTROWHEIGHT, drh);
    add(WSBOOL, D16(0x00C1));
    add(mkPageBreaks, {});
    add(mkHeaderFooter, Group({{HEADER, {}}, {FOOTER, {}}}));
    add(mkMargins, Group({{LEFTMARGIN, F64Data(0.7)}, {TOPMARGIN, F64Data(0.75)},
                          {RIGHTMARGIN, F64Data(0.7)}, {BOTTOMMARGIN, F64Data(0.75)}}));
    add(HCENTER, D16(0));
    add(VCENTER, D16(0));
    std::string setup;
    for (std::uint32_t v : {0u, 100u, 1u, 1u, 1u, 0x0001u, 600u, 600u}) Put16(setup, v);
    PutF64(setup, 0.3);
    PutF64(setup, 0.3);
    Put16(setup, 1);
    add(SETUP, setup);
    add(DIMENSIONS, {});
    add(mkColInfo, {});
    add(mkCells, {});
    std::string w2;
    Put16(w2, 0x04B6);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 64);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 0);
    add(WINDOW2, w2);
    std::string sel;
    Put8(sel, 3);
    Put16(sel, 0);
    Put16(sel, 0);
    Put16(sel, 0);
    Put16(sel, 1);
    Put16(sel, 0);
    Put16(sel, 0);
    Put8(sel, 0);
    Put8(sel, 0);
    // The sheet tail group holds a single SELECTION record.
    add(mkSheetTail, Group({{SELECTION, sel}}));
    add(EOF_, {});
    return r;
}

}  // namespace

// The list is built on the first call and the same object is returned afterwards. A function-local
// static is initialised once even with concurrent callers.
const TRecordStorageSheet& TBIFF5::DefaultSheetRecords() {
    static const TRecordStorageSheet records = MakeDefaultSheet();
    return records;
}

// Copies the kept streams and drops any old Workbook or Book stream; Remove matches names ASCII
// case-insensitively. It then puts the newly written Workbook stream first among the root's
// children.
TCompoundEntry TBIFF5::Container(const TXc12Manager& model) const {
    TXLSWriteII writer(*this, model);
    TCompoundEntry root = Streams;
    // The copy is marked as a storage whatever Streams held, since it becomes the root of the
    // written file.
    root.IsStorage = true;
    root.Remove("Workbook");
    root.Remove("Book");
    TCompoundEntry wb;
    wb.Name = "Workbook";
    wb.Data = writer.WriteStream();
    root.Children.insert(root.Children.begin(), std::move(wb));
    return root;
}

std::string TBIFF5::WriteBytes(const TXc12Manager& model) const { return WriteCompoundFile(Container(model)); }

void TBIFF5::Write(const std::string& path, const TXc12Manager& model) const {
    WriteCompoundFileReplacing(Container(model), path);
}

namespace {

// Walks the records of a kept group (id + length + data one after the other).
template <class F>
void ForEachGroupRecord(std::string& group, F f) {
    std::size_t pos = 0;
    // The walk stops at a truncated header or at a record whose length runs past the end. For
    // example, a 10-byte group holding one 4-byte record and a header claiming 20 bytes yields
    // only the first record.
    while (pos + 4 <= group.size()) {
        auto* p = reinterpret_cast<std::uint8_t*>(group.data() + pos);
        std::uint16_t id = U16(p), len = U16(p + 2);
        if (pos + 4 + len > group.size()) break;
        f(id, p + 4, len);
        pos += 4 + len;
    }
}

// Writes the low 16 bits of v little-endian over two bytes already in the group.
void Put16At(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// Rewrites a copy of the kept names group. SUPBOOK records are counted in order, so selfBook
// becomes the book index that EXTERNSHEET entries use for the workbook itself. EXTERNSHEET records
// that come before that SUPBOOK are left untouched.
std::string TBIFF5::FixSheetIndexes(const std::string& group, const TXc12Manager& model) const {
    // Current position of the read file's sheet i, or -1 when no sheet has its name now.
    auto now = [&](std::uint32_t i) -> int {
        if (i >= ReadSheetNames.size()) return -1;
        for (std::size_t k = 0; k < model.Sheets.size(); ++k)
            if (XLSSameName(model.Sheets[k]->Name, ReadSheetNames[i])) return static_cast<int>(k);
        return -1;
    };
    std::string out = group;
    // The workbook's own SUPBOOK is the one whose data is the sheet count and 0x0401.
    int supbook = -1, selfBook = -1;
    ForEachGroupRecord(out, [&](std::uint16_t id, std::uint8_t* p, std::uint16_t len) {
        if (id == SUPBOOK) {
            ++supbook;
            if (len == 4 && U16(p + 2) == 0x0401) {
                selfBook = supbook;
                Put16At(p, static_cast<std::uint32_t>(model.Sheets.size()));
            }
        } else if (id == EXTERNSHEET && len >= 2 && selfBook >= 0) {
            std::uint32_t n = U16(p);
            // Each entry is 6 bytes after the 2-byte count: book, first sheet, last sheet. The
            // loop also stops when the count claims more entries than len holds.
            for (std::uint32_t k = 0; k < n && 2 + 6 * k + 6 <= len; ++k) {
                std::uint8_t* x = p + 2 + 6 * k;
                if (U16(x) != selfBook) continue;
                int first = U16(x + 2) >= 0xFFFE ? -2 : now(U16(x + 2));
                int last = U16(x + 4) >= 0xFFFE ? -2 : now(U16(x + 4));
                if (first == -2 || last == -2) continue;  // no sheet / a reference already gone
                // Suppose the read sheets are A, B, C and the model now has C, A. An entry A..A
                // becomes 1..1, while B..B, whose sheet is gone, becomes 0xFFFF..0xFFFF. A range
                // whose ends are now out of order gets the same 0xFFFF pair.
                if (first < 0 || last < 0 || last < first) first = last = 0xFFFF;
                Put16At(x + 2, static_cast<std::uint32_t>(first));
                Put16At(x + 4, static_cast<std::uint32_t>(last));
            }
        } else if (id == NAME && len >= 10) {
            // itab: 1-based sheet of a local name, 0 for a global one. A local name
            // whose sheet is gone stays with the sheet now at that place.
            std::uint16_t itab = U16(p + 8);
            if (itab == 0) return;
            // Suppose itab is 2 and read sheet B now stands at position 0; itab becomes 1. If B is
            // gone and 2 exceeds the new sheet count, itab is clamped to the last sheet. Otherwise
            // it stays as it is.
            int s = now(itab - 1u);
            if (s >= 0) Put16At(p + 8, static_cast<std::uint32_t>(s + 1));
            else if (itab > model.Sheets.size()) Put16At(p + 8, static_cast<std::uint32_t>(model.Sheets.size()));
        }
    });
    return out;
}

// Copies the data and, only when it has at least 18 bytes, sets each word at offsets 10 and 12 to
// 0 when it is not below sheetCount. Shorter data comes back unchanged. For example, with
// sheetCount 3, a word of 5 becomes 0 and a word of 2 stays.
std::string TBIFF5::FixWindow1(const std::string& data, int sheetCount) {
    std::string out = data;
    if (out.size() >= 18) {
        auto* p = reinterpret_cast<std::uint8_t*>(out.data());
        for (int off : {10, 12})
            if (U16(p + off) >= sheetCount) Put16At(p + off, 0);
    }
    return out;
}

// Finds the read position of sheetName, then scans every kept names group for the first NAME that
// passes the layout checks. Only that one name changes, because done stops the rest, even across
// groups.
bool TBIFF5::ExtendFilter(const std::string& sheetName, int lastRow, int newLastRow) {
    std::uint32_t readIndex = 0;
    while (readIndex < ReadSheetNames.size() && !XLSSameName(ReadSheetNames[readIndex], sheetName)) ++readIndex;
    if (readIndex == ReadSheetNames.size()) return false;
    bool done = false;
    for (auto& r : Globals) {
        if (r.Id != mkNames) continue;
        ForEachGroupRecord(r.Data, [&](std::uint16_t id, std::uint8_t* p, std::uint16_t len) {
            // NAME: options, key, name length, formula size, 0, sheet (1-based), four lengths,
            // the name (flags + characters), then the formula: ptgArea3d and its range.
            if (done || id != NAME || len < 27 || !(U16(p) & 0x0020) || p[3] != 1 || U16(p + 4) != 11 ||
                U16(p + 8) != readIndex + 1 || p[15] != 0x0D || (p[16] & 0x1F) != 0x1B)
                return;
            // The checks require a built-in, one-character name of this read sheet whose 11-byte
            // formula is a single area. With that layout, the area's last-row word sits at offset
            // 21.
            std::uint32_t last = U16(p + 21);
            // Only a last row in [lastRow, newLastRow) moves. For example, with lastRow 10 and
            // newLastRow 50, last rows 10 to 49 become 50. Rows below 10 or at 50 and above are
            // left, and done stays false.
            if (last < static_cast<std::uint32_t>(lastRow) || last >= static_cast<std::uint32_t>(newLastRow)) return;
            // The row word is 16 bits wide, so the new value is capped at 65535.
            Put16At(p + 21, static_cast<std::uint32_t>(std::min(newLastRow, 65535)));
            done = true;
        });
    }
    return done;
}
