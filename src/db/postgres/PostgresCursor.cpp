/*
 * Reads a PostgreSQL result for the access layer: one whole result given to StartWith, or a named
 * server-side cursor read in FETCH FORWARD batches after StartFetching. The owning provider runs
 * every statement. With read-ahead, each full batch sends the next FETCH before its rows are read,
 * and FetchBatch later takes that reply, stored by SettleAhead or received then. Describe gives
 * each column a slot, from the first result, with its text conversion and buffer; a returned view
 * stays valid until the same column is read again or the batch changes.
 */
#include "db/postgres/PostgresCursor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/ValueText.h"

TPostgresCursor::TPostgresCursor(TPostgresUniProvider* owner, std::string name, unsigned transaction, const TCursorOptions& options)
    : FOwner(owner), FName(std::move(name)), FTransaction(transaction), FTrim(options.TrimFixedChar),
      FReadAhead(options.ReadAhead) {
    // FetchRows of 0 or less means 50 rows a batch.
    FFetchSize = options.FetchRows > 0 ? options.FetchRows : 50;
}

TPostgresCursor::~TPostgresCursor() {
    FOwner->ForgetAhead(this);
    if (FResult) PQclear(FResult);
    if (FAhead) PQclear(FAhead);
    if (!FName.empty()) FOwner->CursorClosed(FName, FTransaction);
}

// result may be null, with error as the failure text, which FetchBatch throws when it takes the
// reply.
void TPostgresCursor::SettleAhead(PGresult* result, std::string error) {
    FAhead = result;
    FAheadError = std::move(error);
    FAheadSettled = true;
}

void TPostgresCursor::StartFetching() {
    FetchBatch();
    // Describe reads the columns of the first batch, so that batch comes first.
    Describe();
}

void TPostgresCursor::StartWith(PGresult* result) {
    FResult = result;
    FRows = PQntuples(result);
    FLast = true;
    FReturnsRows = PQresultStatus(result) == PGRES_TUPLES_OK;
    const char* tuples = PQcmdTuples(result);
    // PQcmdTuples is empty for commands without a count, leaving RowsAffected at 0.
    if (!FReturnsRows && tuples && *tuples) FRowsAffected = std::atoll(tuples);
    Describe();
}

bool TPostgresCursor::Fetch() {
    // FRow starts at -1, so the first call reaches row 0.
    if (++FRow < FRows) return true;
    if (FLast) {
        // Kept at FRows, so IsNull answers true and later calls return false again.
        FRow = FRows;
        return false;
    }
    try {
        FetchBatch();
    } catch (const std::exception& e) {
        // A failed FETCH aborts the transaction the cursor lives in (or the connection
        // is gone): no row can follow, and no row of the last batch stays current.
        FRows = 0;
        FRow = 0;
        FLast = true;
        throw EDBFatalReadError(e.what());
    }
    FRow = 0;
    // An empty batch follows one that ended exactly at the last row; having fewer rows than asked,
    // it is also the last.
    return FRows > 0;
}

std::string_view TPostgresCursor::Text(int index) {
    if (PQgetisnull(FResult, FRow, index)) return {};
    const char* v = PQgetvalue(FResult, FRow, index);
    size_t n = static_cast<size_t>(PQgetlength(FResult, FRow, index));
    TSlot& slot = FSlots[index];
    if (FBinary) return BinaryText(slot, v, n);
    switch (slot.Conversion) {
    case cvNone:
        return {v, n};
    case cvTrim:
        while (n > 0 && v[n - 1] == ' ') --n;
        return {v, n};
    case cvBoolean:
        return v[0] == 't' ? std::string_view("True") : std::string_view("False");
    case cvBytea:
        // Hex output "\x0a1b" becomes "0A1B"; any other form is the escape format, unescaped and
        // passed to BytesToHex.
        if (n >= 2 && v[0] == '\\' && v[1] == 'x') {
            slot.Buffer.assign(v + 2, n - 2);
            for (auto& c : slot.Buffer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else {
            size_t len = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &len);
            BytesToHex(bytes, len, slot.Buffer);
            PQfreemem(bytes);
        }
        return slot.Buffer;
    case cvMoney:
        // Keep the amount: no currency sign, no grouping.
        slot.Buffer.clear();
        for (size_t i = 0; i < n; ++i)
            if (std::isdigit(static_cast<unsigned char>(v[i])) || v[i] == '.' || v[i] == '-') slot.Buffer += v[i];
        // A parenthesized amount loses its parentheses above, so its minus is put back:
        // "(1,234.50)" gives "-1234.50".
        if (std::memchr(v, '(', n) && slot.Buffer.find('-') == std::string::npos) slot.Buffer.insert(0, 1, '-');
        return slot.Buffer;
    }
    return {v, n};
}

bool TPostgresCursor::IsBinary(int index) {
    // Only a non-null bytea value of a current row counts.
    return FSlots[index].Conversion == cvBytea && FRow < FRows && !PQgetisnull(FResult, FRow, index);
}

void TPostgresCursor::Native(int index, TNativeValue& value) {
    if (PQgetisnull(FResult, FRow, index)) {
        value.Kind = TNativeValue::nvNull;
        return;
    }
    TSlot& slot = FSlots[index];
    // Binary integers and finite float8 values pass as numbers; NaN, infinities and every other
    // type pass as the server's text.
    if (FBinary) {
        const char* v = PQgetvalue(FResult, FRow, index);
        switch (slot.Oid) {
        case 20:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = pgbinary::Int64(v);
            return;
        case 21:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = pgbinary::Int16(v);
            return;
        case 23:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = pgbinary::Int32(v);
            return;
        case 26:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = static_cast<std::uint32_t>(pgbinary::Int32(v));
            return;
        case 701:
            value.Float = pgbinary::Float64(v);
            if (std::isfinite(value.Float)) {
                value.Kind = TNativeValue::nvFloat;
                return;
            }
            break;
        }
        value.Kind = TNativeValue::nvText;
        value.Text = BinaryText(slot, v, static_cast<size_t>(PQgetlength(FResult, FRow, index)));
        return;
    }
    if (slot.NativeKind != TNativeValue::nvText) {
        const char* v = PQgetvalue(FResult, FRow, index);
        const char* end = v + PQgetlength(FResult, FRow, index);
        std::from_chars_result r{};
        // A float text starting with a letter, NaN or Infinity, is not parsed; "-Infinity" parses
        // to an infinite double, which the isfinite test below sends to text.
        if (slot.NativeKind == TNativeValue::nvInteger)
            r = std::from_chars(v, end, value.Integer);
        else if (v != end && (*v == '-' || (*v >= '0' && *v <= '9')))  // not NaN or Infinity
            r = std::from_chars(v, end, value.Float);
        else
            r.ptr = v;
        // Overflow or characters left over keep the value as text.
        if (r.ec == std::errc() && r.ptr == end && (slot.NativeKind == TNativeValue::nvInteger || std::isfinite(value.Float))) {
            value.Kind = slot.NativeKind;
            return;
        }
    }
    value.Kind = TNativeValue::nvText;
    value.Text = Text(index);
}

std::string TPostgresCursor::Bytes(int index) {
    if (FSlots[index].Conversion == cvBytea && !PQgetisnull(FResult, FRow, index)) {
        // Binary bytea values are the raw bytes already.
        if (FBinary) return std::string(PQgetvalue(FResult, FRow, index), static_cast<size_t>(PQgetlength(FResult, FRow, index)));
        size_t len = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(FResult, FRow, index)), &len);
        std::string out(reinterpret_cast<char*>(bytes), len);
        PQfreemem(bytes);
        return out;
    }
    return std::string(Text(index));
}

std::string_view TPostgresCursor::BinaryText(TSlot& slot, const char* v, size_t n) {
    char* out = slot.Formatted;
    switch (slot.Oid) {
    case 16:
        return v[0] ? std::string_view("True") : std::string_view("False");
    case 17:
        BytesToHex(reinterpret_cast<const unsigned char*>(v), n, slot.Buffer);
        return slot.Buffer;
    case 20:
        return {out, FormatInt64(pgbinary::Int64(v), out)};
    case 21:
        return {out, FormatInt64(pgbinary::Int16(v), out)};
    case 23:
        return {out, FormatInt64(pgbinary::Int32(v), out)};
    case 26:
        // oid is unsigned: 0xFFFFFFFF gives 4294967295, not -1.
        return {out, FormatInt64(static_cast<std::uint32_t>(pgbinary::Int32(v)), out)};
    case 701:
        return {out, FormatDouble(pgbinary::Float64(v), out)};
    case 1082:
        return {out, pgbinary::DateText(pgbinary::Int32(v), out)};
    case 1083:
        return {out, pgbinary::TimeText(pgbinary::Int64(v), out)};
    case 1114:
        return {out, pgbinary::TimestampText(pgbinary::Int64(v), out)};
    case 2950:
        return {out, pgbinary::UuidText(v, out)};
    case 1700:
        pgbinary::NumericText(v, n, slot.Buffer);
        return slot.Buffer;
    }
    // Texts: the same bytes in both formats.
    if (slot.Conversion == cvTrim)
        while (n > 0 && v[n - 1] == ' ') --n;
    return {v, n};
}

void TPostgresCursor::FetchBatch() {
    if (FResult) PQclear(FResult);
    FResult = nullptr;
    // asked becomes the row count of the FETCH whose reply this is; after read-ahead it may differ
    // from FFetchSize.
    int asked = FAskedAhead;
    if (asked > 0) {
        FAskedAhead = 0;
        if (!FAheadSettled) FOwner->ReceiveAhead(this);
        FAheadSettled = false;
        FResult = FAhead;
        FAhead = nullptr;
        // A null reply is a failed FETCH; Fetch rethrows it as EDBFatalReadError.
        if (!FResult) throw Exception(FAheadError);
    } else {
        asked = FFetchSize;
        FResult = FOwner->Exec(FetchSql(asked));
    }
    FRows = PQntuples(FResult);
    FBinary = PQbinaryTuples(FResult) != 0;
    if (FBinary) FOwner->CountBinaryBatch();
    FLast = FRows < asked;  // a short batch is the last one
    // Only a full batch can have rows after it, so only then is a FETCH sent ahead.
    if (FReadAhead && !FLast) AskAhead(asked);
}

void TPostgresCursor::AskAhead(int asked) {
    // Chosen once from the column types, so every FETCH sent ahead asks for the same format.
    if (!FAheadFormatChosen) {
        FAheadFormatChosen = true;
        FBinaryAhead = true;
        for (int i = 0, n = PQnfields(FResult); i < n; ++i)
            if (!pgbinary::Decodable(PQftype(FResult, i))) FBinaryAhead = false;
    }
    static constexpr int kMaxAheadRows = 16384;
    static constexpr std::size_t kAheadBytes = 512u << 10;
    // libpq keeps a 16-byte entry per value and the value itself, ended and aligned.
    std::size_t rowBytes = 16;
    // Row 0 exists, since a batch that is not last holds asked rows. Example: 4 columns of 10
    // bytes give 16 + 4 x 34 = 152 bytes.
    for (int i = 0, n = PQnfields(FResult); i < n; ++i) rowBytes += static_cast<std::size_t>(PQgetlength(FResult, 0, i)) + 24;
    int next = asked;
    // Fourfold growth, capped at 16384 rows and at kAheadBytes / rowBytes, never below asked: with
    // 152-byte rows, 50 becomes 200, 800, 3200, then 3449 for good.
    if (asked < kMaxAheadRows) {
        next = std::min(asked * 4, kMaxAheadRows);
        next = std::max(asked, std::min(next, static_cast<int>(kAheadBytes / rowBytes)));
    }
    // If the owner sends nothing, FAskedAhead stays 0 and the next batch is fetched synchronously,
    // FFetchSize rows.
    if (FOwner->SendAhead(this, FetchSql(next), FBinaryAhead)) FAskedAhead = next;
}

void TPostgresCursor::Describe() {
    int count = PQnfields(FResult);
    FFields.resize(count);
    FSlots.resize(count);
    for (int i = 0; i < count; ++i) {
        TFieldDef& f = FFields[i];
        f.Name = PQfname(FResult, i);
        unsigned oid = PQftype(FResult, i);
        f.DataType = TPostgresUniProvider::KindOfType(oid, PQfmod(FResult, i), f);
        // Text conversions serve text batches; binary batches go by Oid in BinaryText.
        TConversion c = cvNone;
        if (oid == 16) c = cvBoolean;
        else if (oid == 17) c = cvBytea;
        else if (oid == 790) c = cvMoney;
        else if (FTrim && f.DataType == ftFixedChar) c = cvTrim;
        FSlots[i].Conversion = c;
        FSlots[i].Oid = oid;
        // Integer and binary floating-point columns pass as numbers: their text is parsed
        // here, on the reading side, instead of by the writer (numeric stays text: its
        // digits beyond a double's are the writer's to judge).
        FSlots[i].NativeKind = (oid == 20 || oid == 21 || oid == 23 || oid == 26) ? TNativeValue::nvInteger
                               : (oid == 700 || oid == 701)                      ? TNativeValue::nvFloat
                                                                                 : TNativeValue::nvText;
        // 0 for both when the column is no plain table column.
        f.OriginTable = PQftable(FResult, i);
        f.OriginColumn = PQftablecol(FResult, i);
    }
}
