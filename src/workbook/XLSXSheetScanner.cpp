#include "workbook/XLSXSheetScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Exception.h"
#include "base/StrUtil.h"

namespace {

inline bool IsWs(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

inline bool IsNameStartSlow(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
inline bool IsNameCharSlow(unsigned char c) {
    return IsNameStartSlow(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}
// A byte that stands for itself in text and attribute values.
inline bool IsPlainSlow(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '&' && c != '<'; }

struct TByteClasses {
    enum : unsigned char { NameStart = 1, NameChar = 2, Plain = 4 };
    unsigned char C[256];
    TByteClasses() {
        for (int i = 0; i < 256; ++i) {
            auto u = static_cast<unsigned char>(i);
            C[i] = static_cast<unsigned char>((IsNameStartSlow(u) ? NameStart : 0) | (IsNameCharSlow(u) ? NameChar : 0) |
                                              (IsPlainSlow(u) ? Plain : 0));
        }
    }
};
const TByteClasses kClasses;

inline bool IsNameStart(unsigned char c) { return kClasses.C[c] & TByteClasses::NameStart; }
inline bool IsNameChar(unsigned char c) { return kClasses.C[c] & TByteClasses::NameChar; }
inline bool IsPlain(unsigned char c) { return kClasses.C[c] & TByteClasses::Plain; }

inline std::string_view LocalName(std::string_view q) {
    size_t p = q.rfind(':');
    return p == std::string_view::npos ? q : q.substr(p + 1);
}

// Names here are short: compared in place (no library call per attribute).
inline bool SameBytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}
inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

inline bool StartsWith(const char* p, const char* e, std::string_view s) {
    return size_t(e - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the valid UTF-8 sequence of an XML character at p, 0 when invalid.
int Utf8Len(const char* p, const char* e) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    size_t avail = size_t(e - p);
    unsigned char c = s[0];
    uint32_t cp;
    int len;
    if (c < 0xC2) return 0;   // continuation byte or overlong lead
    if (c < 0xE0) { len = 2; cp = c & 0x1F; }
    else if (c < 0xF0) { len = 3; cp = c & 0x0F; }
    else if (c < 0xF5) { len = 4; cp = c & 0x07; }
    else return 0;
    if (avail < size_t(len)) return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;   // overlong
    return IsXmlChar(cp) ? len : 0;
}


// Appends the decoded form of raw text (or of an attribute value) to out.
// Returns nullptr, or where the text is not well-formed.
const char* Decode(const char* p, const char* e, bool attr, bool cdata, std::string& out) {
    while (p < e) {
        const char* run = p;
        while (p < e && IsPlain(static_cast<unsigned char>(*p))) ++p;
        out.append(run, size_t(p - run));
        if (p >= e) break;
        unsigned char c = static_cast<unsigned char>(*p);
        if (cdata && (c == '&' || c == '<')) {   // no markup in a CDATA section
            out += char(c);
            ++p;
            continue;
        }
        if (c == '&') {
            if (cdata) {
                out += '&';
                ++p;
                continue;
            }
            const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(std::min<ptrdiff_t>(e - p, 12))));
            if (!semi) return p;
            std::string_view ref(p + 1, size_t(semi - p - 1));
            if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "amp") out += '&';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() >= 2 && ref[0] == '#') {
                uint32_t cp = 0;
                bool hex = ref[1] == 'x';
                std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty() || digits.size() > 8) return p;
                for (char d : digits) {
                    int v;
                    if (d >= '0' && d <= '9') v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                    else return p;
                    cp = cp * (hex ? 16 : 10) + uint32_t(v);
                    if (cp > 0x10FFFF) return p;
                }
                if (!IsXmlChar(cp)) return p;
                AppendUtf8(out, cp);
            } else {
                return p;   // no other entity exists here (no document type)
            }
            p = semi + 1;
        } else if (c == '<') {
            return p;
        } else if (c == '\r') {
            out += attr ? ' ' : '\n';
            ++p;
            if (p < e && *p == '\n') ++p;
        } else if (c == '\n' || c == '\t') {
            out += attr ? ' ' : char(c);
            ++p;
        } else if (c < 0x20) {
            return p;
        } else {
            int n = Utf8Len(p, e);
            if (n == 0) return p;
            out.append(p, size_t(n));
            p += n;
        }
    }
    return nullptr;
}

bool AllPlain(const char* p, const char* e) {
    for (; p < e; ++p)
        if (!IsPlain(static_cast<unsigned char>(*p))) return false;
    return true;
}

}  // namespace

TXLSXSheetScanner::TXLSXSheetScanner(THandler& handler, std::string partName, int firstLine, int maxDepth, size_t maxUnit,
                                     TMode mode)
    : FHandler(handler), FPartName(std::move(partName)), FFirstLine(firstLine), FMaxDepth(maxDepth), FMaxUnit(maxUnit),
      FMode(mode) {}

void TXLSXSheetScanner::CountLines(const char* b, const char* e) {
    // Line breaks as XML counts them: "\n", "\r" and "\r\n" are one each.
    long n = 0;
    const char* p = b;
#if defined(__SSE2__)
    if (e - p >= 17) {
        if (FPendingCR && *p == '\n') --n;   // the second half of a pair counted before
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        __m128i acc = zero;
        int rounds = 0;
        for (; e - p >= 17; p += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            __m128i r = _mm_cmpeq_epi8(v, cr);
            __m128i l = _mm_cmpeq_epi8(v, lf);
            __m128i pair = _mm_and_si128(r, _mm_cmpeq_epi8(w, lf));
            // per byte: +1 for a break, -1 for the "\n" of a pair (counted with its "\r")
            acc = _mm_add_epi8(_mm_sub_epi8(_mm_sub_epi8(acc, r), l), pair);
            if (++rounds == 255) {
                __m128i s = _mm_sad_epu8(acc, zero);
                n += _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
                acc = zero;
                rounds = 0;
            }
        }
        __m128i s = _mm_sad_epu8(acc, zero);
        n += _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
        // A pair whose "\r" ended the loop counts its "\n" below (the -1 was given).
        FPendingCR = false;
    }
#endif
    for (; p < e; ++p) {
        if (*p == '\n') {
            if (!FPendingCR) ++n;
            FPendingCR = false;
        } else if (*p == '\r') {
            ++n;
            FPendingCR = true;
        } else {
            FPendingCR = false;
        }
    }
    FLines += int(n);
}

int TXLSXSheetScanner::Line() const { return FFirstLine + FLines; }

void TXLSXSheetScanner::Malformed(const char* at, const std::string& what) {
    // Line of the error: the lines scanned before the current buffer plus
    // those of the buffer up to the error.
    int line = FFirstLine + FLines;
    if (FScanBase && at >= FScanBase) {
        bool cr = false;
        for (const char* p = FScanBase; p < at; ++p) {
            if (*p == '\n') {
                if (!cr) ++line;
                cr = false;
            } else if (*p == '\r') {
                ++line;
                cr = true;
            } else {
                cr = false;
            }
        }
    }
    throw Exception("XML error in \"" + FPartName + "\" at line " + std::to_string(line) + ": " + what);
}

std::string& TXLSXSheetScanner::Scratch() {
    if (FScratchUsed == FScratch.size()) FScratch.emplace_back();
    std::string& s = FScratch[FScratchUsed++];
    s.clear();
    return s;
}

std::string_view TXLSXSheetScanner::DecodeAttr(const char* p, std::string_view raw) {
    if (AllPlain(raw.data(), raw.data() + raw.size())) return raw;
    std::string& s = Scratch();
    if (Decode(raw.data(), raw.data() + raw.size(), true, false, s)) Malformed(p, "not well-formed (invalid token)");
    return s;
}

// p at '<'. Returns the position after the tag, or nullptr when the buffer
// ends first.
const char* TXLSXSheetScanner::ParseTag(const char* p, const char* e, TTag& tag, std::vector<TAttr>& attrs, bool decode) {
    const char* q = p + 1;
    if (q >= e) return nullptr;
    bool end = *q == '/';
    if (end) ++q;
    const char* ns = q;
    while (q < e && IsNameChar(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return nullptr;
    if (q == ns || !IsNameStart(static_cast<unsigned char>(*ns))) Malformed(p, "not well-formed (invalid token)");
    tag.Name = std::string_view(ns, size_t(q - ns));
    if (end) {
        while (q < e && IsWs(*q)) ++q;
        if (q >= e) return nullptr;
        if (*q != '>') Malformed(p, "not well-formed (invalid token)");
        tag.Kind = TKind::End;
        return q + 1;
    }
    attrs.clear();
    for (;;) {
        const char* ws = q;
        while (q < e && IsWs(*q)) ++q;
        if (q >= e) return nullptr;
        if (*q == '>') {
            tag.Kind = TKind::Start;
            return q + 1;
        }
        if (*q == '/') {
            if (q + 1 >= e) return nullptr;
            if (q[1] != '>') Malformed(p, "not well-formed (invalid token)");
            tag.Kind = TKind::Empty;
            return q + 2;
        }
        if (q == ws || !IsNameStart(static_cast<unsigned char>(*q))) Malformed(p, "not well-formed (invalid token)");
        const char* an = q;
        while (q < e && IsNameChar(static_cast<unsigned char>(*q))) ++q;
        std::string_view name(an, size_t(q - an));
        while (q < e && IsWs(*q)) ++q;
        if (q >= e) return nullptr;
        if (*q != '=') Malformed(p, "not well-formed (invalid token)");
        ++q;
        while (q < e && IsWs(*q)) ++q;
        if (q >= e) return nullptr;
        char quote = *q;
        if (quote != '"' && quote != '\'') Malformed(p, "not well-formed (invalid token)");
        ++q;
        const char* vs = q;
        bool plain = true;
        while (q < e && *q != quote) plain &= IsPlain(static_cast<unsigned char>(*q++));
        if (q >= e) return nullptr;
        std::string_view raw(vs, size_t(q - vs));
        ++q;
        if (!decode) {
            if (!plain && std::memchr(raw.data(), '<', raw.size())) Malformed(p, "not well-formed (invalid token)");
            continue;
        }
        for (const TAttr& a : attrs)
            if (SameName(a.Name, name)) Malformed(p, "duplicate attribute");
        attrs.push_back({name, plain ? raw : DecodeAttr(p, raw)});
    }
}

// "<!--...-->", "<?...?>", "<![CDATA[...]]>" at p: the position after it, or
// nullptr when the buffer ends first.
const char* TXLSXSheetScanner::SkipMarkup(const char* p, const char* e) {
    auto find = [&](const char* from, std::string_view end) -> const char* {
        if (from > e) return nullptr;
        auto it = std::search(from, e, end.begin(), end.end());
        return it == e ? nullptr : it + end.size();
    };
    if (p[1] == '?') return find(p + 2, "?>");
    if (e - p < 4) return nullptr;
    if (StartsWith(p, e, "<!--")) return find(p + 4, "-->");
    if (e - p < 9) return nullptr;
    if (StartsWith(p, e, "<![CDATA[")) return find(p + 9, "]]>");
    Malformed(p, "not well-formed (invalid token)");
}

// p right after the start tag of an element whose contents are skipped
// (depth: the element's own depth). Returns the position after its end tag.
const char* TXLSXSheetScanner::SkipElement(const char* p, const char* e, int depth) {
    int open = 1;
    while (open > 0) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(e - p)));
        if (!lt || lt + 1 >= e) return nullptr;
        if (lt[1] == '!' || lt[1] == '?') {
            p = SkipMarkup(lt, e);
            if (!p) return nullptr;
            continue;
        }
        TTag t;
        p = ParseTag(lt, e, t, FTmpAttrs, false);
        if (!p) return nullptr;
        if (t.Kind == TKind::Start) {
            ++open;
            if (depth + open - 1 > FMaxDepth)
                Malformed(lt, "elements nested deeper than " + std::to_string(FMaxDepth) + " levels");
        } else if (t.Kind == TKind::End) {
            --open;
        }
    }
    return p;
}

// p right after the start tag of v, f or t. Reads the text up to the end tag
// (which must be endName); returns the position after that.
const char* TXLSXSheetScanner::ReadText(const char* p, const char* e, std::string_view endName, std::string_view& text) {
    // Fast path: plain characters up to the end tag.
    const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(e - p)));
    if (!lt) return nullptr;
    size_t n = endName.size();
    if (size_t(e - lt) > n + 2 && lt[1] == '/' && lt[n + 2] == '>' && SameBytes(lt + 2, endName.data(), n) &&
        AllPlain(p, lt)) {
        text = std::string_view(p, size_t(lt - p));
        return lt + n + 3;
    }
    if (lt + 1 < e && lt[1] == '/' && AllPlain(p, lt)) {
        TTag t;
        const char* r = ParseTag(lt, e, t, FTmpAttrs, false);
        if (!r) return nullptr;
        if (t.Name != endName) Malformed(lt, "mismatched tag");
        text = std::string_view(p, size_t(lt - p));
        return r;
    }
    // Entities, CDATA sections, comments, odd characters.
    std::string& out = Scratch();
    const char* q = p;
    for (;;) {
        lt = static_cast<const char*>(std::memchr(q, '<', size_t(e - q)));
        if (!lt) return nullptr;
        if (const char* bad = Decode(q, lt, false, false, out)) Malformed(bad, "not well-formed (invalid token)");
        if (lt + 1 >= e) return nullptr;
        if (lt[1] == '/') {
            TTag t;
            const char* r = ParseTag(lt, e, t, FTmpAttrs, false);
            if (!r) return nullptr;
            if (t.Name != endName) Malformed(lt, "mismatched tag");
            text = out;
            return r;
        }
        if (lt[1] == '!' && e - lt >= 9 && StartsWith(lt, e, "<![CDATA[")) {
            const char* r = SkipMarkup(lt, e);
            if (!r) return nullptr;
            if (const char* bad = Decode(lt + 9, r - 3, false, true, out)) Malformed(bad, "not well-formed (invalid token)");
            q = r;
            continue;
        }
        if (lt[1] == '!' || lt[1] == '?') {
            const char* r = SkipMarkup(lt, e);
            if (!r) return nullptr;
            q = r;
            continue;
        }
        // An element inside the text: not part of it.
        TTag t;
        const char* r = ParseTag(lt, e, t, FTmpAttrs, false);
        if (!r) return nullptr;
        FUnknown.push_back(t.Name);
        if (t.Kind == TKind::Start) {
            r = SkipElement(r, e, 6);
            if (!r) return nullptr;
        }
        q = r;
    }
}

// An is or si element (tag parsed, ending at afterTag): plain when it holds
// just one t element (xml:space allowed) or nothing; otherwise its raw XML.
const char* TXLSXSheetScanner::ParseRichText(const char* tagStart, const char* afterTag, const char* e, const TTag& tag,
                                             bool& plain, std::string_view& text, std::string_view& xml) {
    plain = false;
    text = xml = {};
    if (tag.Kind == TKind::Empty) {
        plain = true;
        return afterTag;
    }
    const char* s = afterTag;
    while (s < e && IsWs(*s)) ++s;
    if (s + 1 >= e) return nullptr;
    if (*s == '<' && s[1] != '!' && s[1] != '?') {
        TTag tt;
        const char* x = ParseTag(s, e, tt, FTmpAttrs, true);
        if (!x) return nullptr;
        if (tt.Kind == TKind::End) {   // nothing inside
            if (tt.Name != tag.Name) Malformed(s, "mismatched tag");
            plain = true;
            return x;
        }
        bool spaceOnly = FTmpAttrs.empty() || (FTmpAttrs.size() == 1 && FTmpAttrs[0].Name == "xml:space");
        if (tt.Name == "t" && spaceOnly) {
            std::string_view body;
            if (tt.Kind == TKind::Start && !(x = ReadText(x, e, tt.Name, body))) return nullptr;
            while (x < e && IsWs(*x)) ++x;
            if (x + 1 >= e) return nullptr;
            if (*x == '<' && x[1] == '/') {
                TTag et;
                const char* y = ParseTag(x, e, et, FTmpAttrs, false);
                if (!y) return nullptr;
                if (et.Name != tag.Name) Malformed(x, "mismatched tag");
                plain = true;
                text = body;
                return y;
            }
        }
    }
    const char* r = SkipElement(afterTag, e, FMode == TMode::SheetData ? 5 : 2);
    if (!r) return nullptr;
    xml = std::string_view(tagStart, size_t(r - tagStart));
    return r;
}

// p right after the start tag of a cell. Returns the position after the
// cell, having handed it over; nullptr when the buffer ends first.
const char* TXLSXSheetScanner::ParseCell(const char* q, const char* e) {
    TCell& c = FCell;
    c.HasV = c.HasF = c.HasIs = c.IsPlain = false;
    c.V = c.F = c.IsText = c.IsXml = {};
    c.FAttrs.clear();
    const std::string_view cellName = FCellName;
    for (;;) {
        while (q < e && IsWs(*q)) ++q;
        if (q >= e) return nullptr;
        if (*q != '<') {   // stray text in a cell: not part of any value
            q = static_cast<const char*>(std::memchr(q, '<', size_t(e - q)));
            if (!q) return nullptr;
            continue;
        }
        if (q + 1 >= e) return nullptr;
        if (q[1] == '!' || q[1] == '?') {
            q = SkipMarkup(q, e);
            if (!q) return nullptr;
            continue;
        }
        // The usual forms first: "<v>" and the cell's end tag.
        if (q[1] == 'v' && q + 2 < e && q[2] == '>') {
            c.HasV = true;
            c.V = {};
            q = ReadText(q + 3, e, "v", c.V);
            if (!q) return nullptr;
            continue;
        }
        if (q[1] == '/' && size_t(e - q) > cellName.size() + 2 && q[cellName.size() + 2] == '>' &&
            SameBytes(q + 2, cellName.data(), cellName.size())) {
            q += cellName.size() + 3;
            break;
        }
        TTag t;
        const char* r = ParseTag(q, e, t, FTmpAttrs, true);
        if (!r) return nullptr;
        if (t.Kind == TKind::End) {
            if (t.Name != cellName) Malformed(q, "mismatched tag");
            q = r;
            break;
        }
        std::string_view local = LocalName(t.Name);
        if (local == "v") {
            c.HasV = true;
            c.V = {};
            if (t.Kind == TKind::Start && !(r = ReadText(r, e, t.Name, c.V))) return nullptr;
        } else if (local == "f") {
            c.HasF = true;
            c.F = {};
            c.FAttrs = FTmpAttrs;
            if (t.Kind == TKind::Start && !(r = ReadText(r, e, t.Name, c.F))) return nullptr;
        } else if (local == "is") {
            c.HasIs = true;
            c.IsPlain = false;
            c.IsText = c.IsXml = {};
            if (!(r = ParseRichText(q, r, e, t, c.IsPlain, c.IsText, c.IsXml))) return nullptr;
        } else {
            FUnknown.push_back(t.Name);
            if (t.Kind == TKind::Start && !(r = SkipElement(r, e, 5))) return nullptr;
        }
        q = r;
    }
    FHandler.OnCell(c);
    return q;
}

size_t TXLSXSheetScanner::Scan(const char* b, const char* e) {
    FScanBase = b;
    const char* p = b;
    bool whole = true;
    // Unknown elements are reported once their unit is complete (an
    // unfinished one is parsed again with the next chunk).
    auto flush = [&] {
        for (std::string_view n : FUnknown) FHandler.OnUnknown(n);
        FUnknown.clear();
    };
    for (;; flush()) {
        if (p >= e) { whole = false; break; }
        FScratchUsed = 0;
        if (*p != '<') {   // white space between rows and cells
            const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(e - p)));
            if (!lt) {
                p = e;
                continue;
            }
            p = lt;
            continue;
        }
        if (p + 1 >= e) { whole = false; break; }
        char n = p[1];
        if (n == '!' || n == '?') {
            const char* r = SkipMarkup(p, e);
            if (!r) { whole = false; break; }
            p = r;
            continue;
        }
        if (n == '/' && !FInRow) {   // the end of sheetData: the caller's XML parser takes it from here
            FDone = true;
            { whole = false; break; }
        }
        TTag t;
        const char* r = ParseTag(p, e, t, FInRow ? FCell.Attrs : FRowAttrs, true);
        if (!r) { whole = false; break; }
        std::string_view local = LocalName(t.Name);
        if (t.Kind == TKind::End) {   // only a row can end here
            if (local != "row" || t.Name != FRowName) Malformed(p, "mismatched tag");
            FInRow = false;
            p = r;
            continue;
        }
        if (FMode == TMode::SharedStrings && local == "si") {
            bool plain = false;
            std::string_view text, xml;
            if (!(r = ParseRichText(p, r, e, t, plain, text, xml))) { whole = false; break; }
            FHandler.OnString(plain, plain ? text : xml);
            p = r;
            continue;
        }
        if (FInRow && local == "c") {
            FCellName = t.Name;
            if (t.Kind == TKind::Empty) {
                TCell& c = FCell;
                c.HasV = c.HasF = c.HasIs = c.IsPlain = false;
                c.V = c.F = c.IsText = c.IsXml = {};
                c.FAttrs.clear();
                FHandler.OnCell(c);
            } else if (!(r = ParseCell(r, e))) {
                { whole = false; break; }
            }
            p = r;
            continue;
        }
        if (!FInRow && local == "row" && FMode == TMode::SheetData) {
            FHandler.OnRow(FRowAttrs);
            if (t.Kind == TKind::Start) {
                FInRow = true;
                FRowName.assign(t.Name);
            }
            p = r;
            continue;
        }
        FUnknown.push_back(t.Name);
        if (t.Kind == TKind::Start && !(r = SkipElement(r, e, FMode == TMode::SharedStrings ? 2 : FInRow ? 4 : 3))) { whole = false; break; }
        p = r;
    }
    if (!whole) FUnknown.clear();
    CountLines(b, p);
    FScanBase = nullptr;
    return size_t(p - b);
}

void TXLSXSheetScanner::Feed(const char* data, size_t size) {
    if (FDone) {
        FRest.append(data, size);
        return;
    }
    auto tooLarge = [&] {
        throw Exception("XML error in \"" + FPartName + "\" at line " + std::to_string(Line()) +
                        ": a row or cell of the sheet data is larger than " + std::to_string(FMaxUnit) + " bytes");
    };
    while (size > 0) {
        if (FCarry.empty()) {
            size_t used = Scan(data, data + size);
            if (FDone) {
                FRest.assign(data + used, size - used);
                return;
            }
            if (size - used > FMaxUnit) tooLarge();
            FCarry.assign(data + used, size - used);
            return;
        }
        // An unfinished row tag or cell from the last chunk: complete it with
        // the start of this one (in growing steps, so a long one costs linear time).
        size_t carried = FCarry.size();
        size_t take = std::min(size, std::max<size_t>(4096, carried));
        FCarry.append(data, take);
        data += take;
        size -= take;
        size_t used = Scan(FCarry.data(), FCarry.data() + FCarry.size());
        if (FDone) {
            FRest.assign(FCarry, used, std::string::npos);
            FRest.append(data, size);
            FCarry.clear();
            return;
        }
        size_t left = FCarry.size() - used;
        if (used > carried && left <= take) {
            // The carried piece is done: go on in the chunk itself.
            data -= left;
            size += left;
            FCarry.clear();
            continue;
        }
        if (left > FMaxUnit) tooLarge();
        FCarry.erase(0, used);
    }
}

void TXLSXSheetScanner::Finish() {
    if (!FDone)
        throw Exception("XML error in \"" + FPartName + "\" at line " + std::to_string(Line()) + ": no element found");
}
