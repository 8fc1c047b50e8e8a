#include "workbook/XmlWriter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Exception.h"
#include "base/Utf8.h"
#include "workbook/XLSTypes.h"

TXmlAttributes& TXmlAttributes::AddNumber(std::string_view name, double value) { return Add(name, XLSNumberText(value)); }

// The window starts at the archive's current buffer position and spans its free space. Nothing
// written into it counts until Flush commits it.
TXmlWriter::TXmlWriter(TXLSZipArchive& zip) : FZip(zip) {
    FStart = FPos = FZip.BufPos();
    FEnd = FStart + FZip.BufFree();
}

TXmlWriter::~TXmlWriter() = default;

void TXmlWriter::Flush() {
    // The bytes written since the last commit: everything between the window start and the write
    // position.
    std::size_t n = static_cast<std::size_t>(FPos - FStart);
    FZip.BufCommit(n);
    // The window is taken again after the commit, because the archive's position and free space
    // have moved.
    FStart = FPos = FZip.BufPos();
    FEnd = FStart + FZip.BufFree();
}

void TXmlWriter::Refill(std::size_t n) {
    Flush();
    // Committing alone can leave fewer than n contiguous free bytes. In that case BufFlush runs
    // and the window is taken afresh, so that Reserve can hand out n bytes in one piece.
    if (static_cast<std::size_t>(FEnd - FPos) < n) {
        FZip.BufFlush();
        FStart = FPos = FZip.BufPos();
        FEnd = FStart + FZip.BufFree();
    }
}

void TXmlWriter::Raw(const char* data, std::size_t n) {
    // Copies in pieces that fit the window, so data longer than the free space is split across
    // refills. Refill(1) asks for a single byte because any free amount is usable here.
    while (n > 0) {
        if (FPos == FEnd) Refill(1);
        std::size_t k = std::min(n, static_cast<std::size_t>(FEnd - FPos));
        std::memcpy(FPos, data, k);
        FPos += k;
        data += k;
        n -= k;
    }
}

void TXmlWriter::CheckLength(std::size_t n) {
    if (n > kMaxTextBytes) throw Exception("Write XML buffer owerflow");
}

void TXmlWriter::Declaration() { Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"); }

void TXmlWriter::WriteAttributes(const TXmlAttributes& attrs) {
    // All values are summed and checked at once, so attributes that are each short but together
    // exceed kMaxTextBytes are refused. Names are not counted.
    std::size_t total = 0;
    for (const auto& a : attrs.Items()) total += a.Value.size();
    CheckLength(total);
    for (const auto& a : attrs.Items()) {
        Raw(a.Name);
        Raw("=\"", 2);
        // attribute true turns tab, LF and CR into character references. underscoreRule false
        // means no _x005F prefix is added.
        Escaped(a.Value, true, false);
        Raw("\" ", 2);
    }
}

void TXmlWriter::StartElement(std::string_view name) {
    // Room for the name plus '<', '>' and CR, all written in place.
    char* p = Reserve(name.size() + 3);
    *p++ = '<';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '>';
    *p++ = '\r';
    Advance(p);
}

void TXmlWriter::StartElement(std::string_view name, const TXmlAttributes& attrs) {
    // Without attributes the short form is used, so no blank comes before '>'.
    if (attrs.Empty()) return StartElement(name);
    Raw("<", 1);
    Raw(name);
    Raw(" ", 1);
    WriteAttributes(attrs);
    Raw(">\r", 2);
}

void TXmlWriter::EndElement(std::string_view name) {
    // Four extra bytes: '<', '/', '>' and CR.
    char* p = Reserve(name.size() + 4);
    *p++ = '<';
    *p++ = '/';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '>';
    *p++ = '\r';
    Advance(p);
}

void TXmlWriter::EmptyElement(std::string_view name) {
    Raw("<", 1);
    Raw(name);
    Raw("/>\r", 3);
}

void TXmlWriter::EmptyElement(std::string_view name, const TXmlAttributes& attrs) {
    if (attrs.Empty()) return EmptyElement(name);
    Raw("<", 1);
    Raw(name);
    Raw(" ", 1);
    WriteAttributes(attrs);
    Raw("/>\r", 3);
}

void TXmlWriter::SimpleElement(std::string_view name, std::string_view text) { SimpleElement(name, text, TXmlAttributes()); }

void TXmlWriter::SimpleElement(std::string_view name, std::string_view text, const TXmlAttributes& attrs) {
    // Only the text is counted here; attribute values are checked inside WriteAttributes.
    CheckLength(text.size());
    Raw("<", 1);
    Raw(name);
    if (!attrs.Empty()) {
        Raw(" ", 1);
        WriteAttributes(attrs);
    }
    Raw(">", 1);
    Escaped(text, false, false);
    Raw("</", 2);
    Raw(name);
    Raw(">\r", 2);
}

void TXmlWriter::SharedStringText(std::string_view name, std::string_view text, const TXmlAttributes& attrs,
                                  bool endLine) {
    CheckLength(text.size());
    Raw("<", 1);
    Raw(name);
    if (!attrs.Empty()) {
        Raw(" ", 1);
        WriteAttributes(attrs);
    }
    Raw(">", 1);
    // With underscoreRule, an underscore that starts an _xHHHH_ pattern gets _x005F in front. For
    // example, the text "_x0041_" comes out as "_x005F_x0041_", which reads back as the original
    // text.
    Escaped(text, false, true);
    Raw("</", 2);
    Raw(name);
    // When endLine is false, only the '>' of the two bytes is written.
    Raw(">\r", endLine ? 2 : 1);
}

namespace {

// 0: copy as is; 1: needs attention.
struct TClassTable {
    // Holds one entry per byte value. Flagged bytes are control characters, every byte from 0x80,
    // the five characters XML escapes, and '_', which is flagged so Escaped can apply the
    // underscore rule.
    unsigned char C[256];
    constexpr TClassTable() : C() {
        for (int i = 0; i < 256; ++i) C[i] = (i < 0x20 || i >= 0x80 || i == '"' || i == '\'' || i == '&' || i == '<' || i == '>' || i == '_') ? 1 : 0;
    }
};
constexpr TClassTable kClass;

// The first byte from p on that is not copied as it is (end when there is none). Texts are
// mostly plain, and a sheet of a million rows has tens of megabytes of them: sixteen bytes
// are checked at a time where the processor can.
inline const unsigned char* PlainRun(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    // As signed bytes, control characters and every byte from 0x80 on are below 0x20.
    const __m128i low = _mm_set1_epi8(0x20);
    const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), under = _mm_set1_epi8('_');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // m has 0xFF in each lane that holds a flagged byte. The test matches kClass byte for
        // byte, so the vector loop and the scalar loop stop at the same places.
        __m128i m = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, quot)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, amp))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt)), _mm_cmpeq_epi8(v, under)));
        // movemask packs each lane's top bit into an int, and the lowest set bit marks the first
        // flagged byte. For example, bits 0b1000 gives p + 3.
        int bits = _mm_movemask_epi8(m);
        if (bits) return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p < end && !kClass.C[*p]) ++p;
    return p;
}

// Length of a valid UTF-8 sequence at p (p[0] >= 0x80), 0 when invalid.
inline std::size_t Utf8Len(const unsigned char* p, const unsigned char* end) { return Utf8SequenceLength(p, end); }

// Length of a UTF-8 character for counting (invalid bytes count one).
std::size_t CharLen(const unsigned char* p, const unsigned char* end) {
    // An ASCII byte is one character. A byte that starts no valid sequence also counts as one, so
    // the scan always advances.
    if (p[0] < 0x80) return 1;
    std::size_t n = Utf8Len(p, end);
    return n ? n : 1;
}

// "_x" + four characters + "_" at p.
bool LooksLikeEscape(const unsigned char* p, const unsigned char* end) {
    // Seven bytes is the least the pattern can take: '_', 'x', four one-byte characters and '_'.
    if (end - p < 7 || p[1] != 'x') return false;
    const unsigned char* q = p + 2;
    for (int i = 0; i < 4; ++i) {
        if (q >= end) return false;
        // The four positions are counted as characters; they are not checked as hex digits. Any
        // four characters between "_x" and "_" qualify, so "_xabcd_" is prefixed too.
        q += CharLen(q, end);
    }
    return q < end && *q == '_';
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

void TXmlWriter::Escaped(std::string_view text, bool attribute, bool underscoreRule) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Copy the run of plain characters.
        const unsigned char* run = p;
        // PlainRun stops at the first byte that needs handling, or at end.
        p = PlainRun(p, end);
        if (p > run) Raw(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p >= end) break;
        unsigned char c = *p;
        // Sixteen bytes cover the longest replacement. "_x005F" plus '_' is seven bytes, the
        // _x00HH_ form is seven, a character reference is at most five, and a UTF-8 sequence at
        // most four.
        char* o = Reserve(16);
        switch (c) {
        case '"': std::memcpy(o, "&quot;", 6); o += 6; ++p; break;
        case '\'': std::memcpy(o, "&apos;", 6); o += 6; ++p; break;
        case '&': std::memcpy(o, "&amp;", 5); o += 5; ++p; break;
        case '<': std::memcpy(o, "&lt;", 4); o += 4; ++p; break;
        case '>': std::memcpy(o, "&gt;", 4); o += 4; ++p; break;
        case '_':
            if (underscoreRule && LooksLikeEscape(p, end)) {
                std::memcpy(o, "_x005F", 6);
                o += 6;
            }
            *o++ = '_';
            ++p;
            break;
        default:
            if (c < 0x20) {
                // In element text, tab and LF are kept, while CR and the other control characters
                // take the _x00HH_ form. In attributes, tab, LF and CR become numeric references
                // such as "&#13;".
                if (attribute && (c == '\t' || c == '\n' || c == '\r')) {
                    // Attribute values lose these to blanks unless written as references.
                    o += std::snprintf(o, 8, "&#%d;", c);
                } else if (!attribute && (c == '\t' || c == '\n')) {
                    *o++ = static_cast<char>(c);
                } else {
                    // For example, byte 0x0B gives kHex[0] and kHex[11], which writes "_x000B_".
                    // CR in element text writes "_x000D_".
                    std::memcpy(o, "_x00", 4);
                    o[4] = kHex[c >> 4];
                    o[5] = kHex[c & 15];
                    o[6] = '_';
                    o += 7;
                }
                ++p;
            } else {
                // For bytes from 0x80 on, a whole valid sequence is copied at once.
                std::size_t n = Utf8Len(p, end);
                if (n == 0) {
                    std::memcpy(o, "\xEF\xBF\xBD", 3);  // U+FFFD for a byte that is not UTF-8
                    o += 3;
                    ++p;
                } else if (n == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
                    std::memcpy(o, p[2] == 0xBE ? "_xFFFE_" : "_xFFFF_", 7);
                    o += 7;
                    p += 3;
                } else {
                    std::memcpy(o, p, n);
                    o += n;
                    p += n;
                }
            }
        }
        // Commits what this byte produced; the next plain run starts from the new position.
        Advance(o);
    }
}

void TXmlWriter::SharedStringItem(std::string_view text) {
    if (text.empty()) {
        Raw("<si><t/></si>\r", 14);
        return;
    }
    // xml:space="preserve" is used only when the text begins or ends with a blank, CR or LF. A tab
    // at an edge does not trigger it.
    auto edge = [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n'; };
    const bool preserve = edge(text.front()) || edge(text.back());
    static constexpr char kOpen[] = "<si><t>";
    static constexpr char kOpenPreserve[] = "<si><t xml:space=\"preserve\" >";
    static constexpr char kClose[] = "</t></si>\r";
    static constexpr std::size_t kShort = 1024;  // whole items up to this go through Reserve
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    // Fast path: a text of at most kShort bytes with no byte needing handling, underscores
    // included, is written with one Reserve and three copies. Any other text goes through Escaped,
    // which also applies the underscore rule.
    if (text.size() <= kShort && PlainRun(p, end) == end) {
        // Reserves room for the longer opening tag whichever one is used. sizeof counts each
        // array's terminating zero, which leaves two spare bytes.
        char* o = Reserve(text.size() + sizeof kOpenPreserve + sizeof kClose);
        if (preserve) {
            // sizeof - 1 leaves each array's terminating zero out of the copy.
            std::memcpy(o, kOpenPreserve, sizeof kOpenPreserve - 1);
            o += sizeof kOpenPreserve - 1;
        } else {
            std::memcpy(o, kOpen, sizeof kOpen - 1);
            o += sizeof kOpen - 1;
        }
        std::memcpy(o, text.data(), text.size());
        o += text.size();
        std::memcpy(o, kClose, sizeof kClose - 1);
        Advance(o + sizeof kClose - 1);
        return;
    }
    CheckLength(text.size());
    Raw(preserve ? kOpenPreserve : kOpen, preserve ? sizeof kOpenPreserve - 1 : sizeof kOpen - 1);
    Escaped(text, false, true);
    Raw(kClose, sizeof kClose - 1);
}
