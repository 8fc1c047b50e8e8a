// The Oracle provider's cursor: a statement's describe, its defines, and the fetch with
// its error and truncation rules.
#include "db/oracle/OracleUniCursor.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "app/Logger.h"
#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/oracle/OciLibrary.h"
#include "db/oracle/OraValue.h"
#include "base/StrUtil.h"

namespace {

// Per-column fetch buffers: FetchRows values of Size bytes, indicators, lengths.
struct TColumn {
    // Kept beside DefineType because many described types are all fetched as SQLT_CHR; Format
    // checks it to pass timestamps through TrimTimestampFraction and to trim the padding of fixed
    // CHAR values.
    ub2 OciType = 0;       // described type
    ub2 DefineType = 0;    // type we fetch as
    // Passed to LobRead2 so that an NCLOB is read in the national form; DescribeColumn takes it
    // from the describe, and a JSON column forces it to implicit.
    ub1 CharsetForm = SQLCS_IMPLICIT;
    // Row r's value starts at Buffer[r * Size]. For a CLOB or BLOB, Define replaces it with the
    // size of one locator pointer.
    sb4 Size = 0;          // bytes per value
    std::vector<unsigned char> Buffer;
    // One per row slot: -1 marks NULL, and -2 or a value above the returned length marks a
    // truncated value (see CheckTruncation).
    std::vector<sb2> Indicators;
    // Bytes actually returned per row; CheckTruncation may shorten a text length to a
    // whole-character prefix, and Format and Bytes read only this many bytes.
    std::vector<ub2> Lengths;
    // One locator per row slot, allocated in Define and freed by the cursor's destructor; empty
    // for every non-LOB column.
    std::vector<OCILobLocator*> Lobs;
    bool Text = false;         // a character value: cut only between characters
    // Set by the first truncation in this column, so the warning is logged at most once per cursor
    // per column.
    bool TruncationReported = false;
};

// Most bytes one defined value may take: the lengths OCIDefineByPos returns are ub2.
constexpr sb4 kMaxDefineBytes = 65532;

// The length of the longest prefix of p[0..n) that ends with a whole UTF-8 character.
size_t WholeUtf8Prefix(const unsigned char* p, size_t n) {
    // Walks back over at most three trailing continuation bytes (10xxxxxx) to find the lead byte
    // of the last character.
    size_t i = n, continuation = 0;
    while (i > 0 && continuation < 3 && (p[i - 1] & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    // Only continuation bytes, with no lead byte before them: the input is returned unchanged
    // rather than cut.
    if (i == 0) return n;
    const unsigned char lead = p[i - 1];
    // Number of bytes the lead byte announces; ASCII and any byte that is no valid lead count as
    // 1. Example: lead 0xE2 gives (0xE2 >> 4) == 0xE, so need is 3.
    const size_t need = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // Example: bytes 61 62 63 E2 82 with n = 5. One continuation byte is skipped (i = 4), the lead
    // E2 needs 3 bytes but only 2 are present, so 3 is returned and "abc" is kept. With E2 82 AC,
    // continuation + 1 = 3 and n stays whole.
    return continuation + 1 >= need ? n : i - 1;
}

// What OCI tells of a select-list column.
struct TParamInfo {
    ub2 Type = 0, DataSize = 0, CharSize = 0;
    sb2 Precision = 0;
    sb1 Scale = 0;
    // A nonzero CharUsed means character length semantics; DescribeColumn then takes CharSize as
    // the column's length.
    ub1 Form = SQLCS_IMPLICIT, CharUsed = 0;
    std::string Name;
    std::string TypeName;  // of a named type, "SCHEMA.NAME"
};

// Maps NUMBER's precision and scale to a field type. Examples: (0, 0), an unconstrained NUMBER,
// gives ftBCD "NUMBER"; (10, 0) gives ftLargeint "NUMBER(10,0)"; (5, -2) gives ftBCD
// "NUMBER(5,-2)".
void DescribeNumber(const TParamInfo& p, TFieldDef& f) {
    const sb2 precision = p.Precision;
    const sb1 scale = p.Scale;
    f.Precision = precision; f.Scale = scale;
    // A scale of -127 with a precision marks FLOAT(p); with precision 0 the value falls through to
    // the plain "NUMBER" branch.
    if (scale == -127 && precision > 0) {
        f.DataType = ftFloat;
        f.NativeType = "FLOAT(" + std::to_string(precision) + ")";
    } else if (precision > 0 && scale == 0) {
        // Up to 9 digits fit a 32-bit integer and up to 18 a 64-bit one; wider integers stay
        // decimal.
        f.DataType = precision <= 9 ? ftInteger : precision <= 18 ? ftLargeint : ftBCD;
        f.NativeType = "NUMBER(" + std::to_string(precision) + ",0)";
    } else {
        f.DataType = ftBCD;
        f.NativeType = precision > 0 ? "NUMBER(" + std::to_string(precision) + "," + std::to_string(scale) + ")"
                                     : "NUMBER";
    }
}

// Of the object types, XMLType alone is read (as its text); the others are refused by name.
void DescribeNamedType(const TParamInfo& p, TColumn& c, TFieldDef& f) {
    // The name is "SCHEMA.NAME" only when ReadParam found a schema, so the unqualified "XMLTYPE"
    // is accepted too.
    const std::string& typeName = p.TypeName;
    if (typeName == "SYS.XMLTYPE" || typeName == "XMLTYPE") {
        // XMLType comes as its text; a document longer than the buffer is cut with a warning.
        c.DefineType = SQLT_CHR; c.Size = 32768; c.Text = true; f.DataType = ftMemo; f.NativeType = "XMLTYPE";
        return;
    }
    // An empty type name is shown as "?" in the message.
    throw Exception("Column \"" + f.Name + "\" has the object type " + (typeName.empty() ? std::string("?") : typeName) +
                    ", which can not be exported as it is; select its attributes (" + f.Name +
                    ".attribute) or convert it to text in a query instead");
}

// The type a column is fetched as, its buffer size and its field definition.
void DescribeColumn(const TParamInfo& p, TColumn& c, TFieldDef& f) {
    f.Name = p.Name;
    c.OciType = p.Type;
    // A form of 0 from the describe is treated as implicit.
    c.CharsetForm = p.Form ? p.Form : SQLCS_IMPLICIT;
    const bool national = p.Form == SQLCS_NCHAR;
    // Length in characters for character semantics or national columns, otherwise in bytes; it
    // becomes the field's Size and the N in VARCHAR2(N) or CHAR(N).
    const int chars = p.CharUsed || national ? p.CharSize : p.DataSize;
    // UTF-8 needs up to 4 bytes for a character of any server character set.
    // Byte semantics in a single-byte database still means up to 4 bytes a character
    // here, so the larger of both sizes counts.
    const sb4 textBytes = std::clamp<sb4>(std::max<sb4>(p.DataSize, p.CharSize) * 4, 16, kMaxDefineBytes);
    switch (p.Type) {
    case SQLT_NUM:
        // A VARNUM value takes at most 22 bytes: a length byte followed by the number's bytes.
        c.DefineType = SQLT_VNU; c.Size = 22;
        DescribeNumber(p, f);
        break;
    case SQLT_IBFLOAT:
        c.DefineType = SQLT_BFLOAT; c.Size = 4; f.DataType = ftFloat; f.NativeType = "BINARY_FLOAT"; break;
    case SQLT_IBDOUBLE:
        c.DefineType = SQLT_BDOUBLE; c.Size = 8; f.DataType = ftFloat; f.NativeType = "BINARY_DOUBLE"; break;
    case SQLT_DAT:
        // Oracle's internal DATE is 7 bytes; Format passes it to OraDateToText.
        c.DefineType = SQLT_DAT; c.Size = 7; f.DataType = ftDateTime; f.NativeType = "DATE"; break;
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
        // Fetched as text in the session's timestamp formats; 80 bytes hold those formats with a
        // full fraction and an offset.
        c.DefineType = SQLT_CHR; c.Size = 80; c.Text = true;
        // Local-time-zone values arrive in the session's zone, without one.
        f.DataType = p.Type == SQLT_TIMESTAMP_TZ ? ftTimeStampOffset : ftTimeStamp;
        f.NativeType = p.Type == SQLT_TIMESTAMP ? "TIMESTAMP" : p.Type == SQLT_TIMESTAMP_TZ ? "TIMESTAMP WITH TIME ZONE"
                                                                                         : "TIMESTAMP WITH LOCAL TIME ZONE";
        break;
    case SQLT_CHR:
    case SQLT_AFC:
        // c.Size counts buffer bytes while f.Size counts the declared characters (or bytes).
        c.DefineType = SQLT_CHR; c.Size = textBytes; f.Size = chars; c.Text = true;
        f.DataType = p.Type == SQLT_AFC ? (national ? ftFixedWideChar : ftFixedChar) : (national ? ftWideString : ftString);
        f.NativeType = std::string(national ? "N" : "") + (p.Type == SQLT_AFC ? "CHAR(" : "VARCHAR2(") + std::to_string(chars) + ")";
        break;
    case SQLT_RID:
    case SQLT_RDD:
    case OCI_TYPECODE_UROWID:
        // Logical rowids of index-organized tables run to about 4000 bytes.
        c.DefineType = SQLT_CHR; c.Size = 4000; c.Text = true; f.DataType = ftString;
        f.NativeType = p.Type == OCI_TYPECODE_UROWID ? "UROWID" : "ROWID";
        break;
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
        // The database's own text: "+02-03", "+01 02:03:04.500000".
        c.DefineType = SQLT_CHR; c.Size = 64; c.Text = true; f.DataType = ftString;
        f.NativeType = p.Type == SQLT_INTERVAL_YM ? "INTERVAL YEAR TO MONTH" : "INTERVAL DAY TO SECOND";
        break;
    case SQLT_LNG:
        // LONG: up to what one fetch buffer holds; a longer value is cut there, between
        // characters, with a warning.
        c.DefineType = SQLT_CHR; c.Size = kMaxDefineBytes; c.Text = true; f.DataType = ftMemo; f.NativeType = "LONG"; break;
    case SQLT_BOL:
        // Oracle hands the value back as an int, which Format copies out with memcpy before
        // turning it into "True" or "False".
        c.DefineType = SQLT_BOL; c.Size = static_cast<sb4>(sizeof(int)); f.DataType = ftBoolean; f.NativeType = "BOOLEAN";
        break;
    case SQLT_JSON:
        // Read whole as text, like a CLOB.
        c.DefineType = SQLT_CLOB; c.CharsetForm = SQLCS_IMPLICIT; f.DataType = ftMemo; f.NativeType = "JSON"; break;
    case SQLT_NTY:
    case SQLT_REF:
    case SQLT_NCO:
        DescribeNamedType(p, c, f);
        break;
    case SQLT_BFILE:
        // Refused at describe time, so the query fails before any row is fetched.
        throw Exception("Column \"" + f.Name + "\" is a BFILE (a file outside the database), which can not be read; "
                        "select its contents in a query instead, for example TO_BLOB(" + f.Name + ")");
    case SQLT_BIN:
        // At least one byte per slot, so a RAW described with size 0 still gets a buffer.
        c.DefineType = SQLT_BIN; c.Size = std::max<sb4>(p.DataSize, 1); f.Size = p.DataSize;
        f.DataType = ftVarBytes; f.NativeType = "RAW(" + std::to_string(p.DataSize) + ")";
        break;
    case SQLT_LBI:
        // LONG RAW shares the 65532-byte limit of one define; CheckTruncation covers SQLT_LBI, but
        // a cut binary value keeps all its bytes.
        c.DefineType = SQLT_LBI; c.Size = 65532; f.DataType = ftBlob; f.NativeType = "LONG RAW"; break;
    case SQLT_CLOB:
        // c.Size stays 0 here; Define sets it to the locator size for both LOB kinds.
        c.DefineType = SQLT_CLOB; f.DataType = ftOraClob; f.NativeType = national ? "NCLOB" : "CLOB"; break;
    case SQLT_BLOB:
        c.DefineType = SQLT_BLOB; f.DataType = ftOraBlob; f.NativeType = "BLOB"; break;
    default:
        // Any type code without a case fails the whole describe and names the code.
        throw Exception("Column \"" + f.Name + "\" has Oracle type code " + std::to_string(p.Type) +
                        ", which can not be read; convert it in a query instead, for example with TO_CHAR(" +
                        f.Name + ")");
    }

}

class TOracleUniCursor : public TProviderCursor {
public:
    // Buffers are sized by FetchRows, so at least one row slot is required.
    TOracleUniCursor(TOracleUniProvider* owner, const TCursorOptions& options) : FOwner(owner), FOptions(options) {
        if (FOptions.FetchRows < 1) FOptions.FetchRows = 1;
    }
    // Each locator is freed before the statement is released; only LOB columns hold any locators.
    ~TOracleUniCursor() override {
        const TOciLibrary& lib = FOwner->Library();
        for (auto& c : FColumns)
            for (OCILobLocator* l : c.Lobs)
                if (l) lib.DescriptorFree(l, OCI_DTYPE_LOB);
        // The statement was prepared with StmtPrepare2, so it is handed back with StmtRelease.
        if (FStmt) lib.StmtRelease(FStmt, FOwner->ErrorHandle(), nullptr, 0, OCI_DEFAULT);
    }

    // Order matters: the statement type decides how it is executed, and a query's columns are
    // described and defined only after the execute, before the first Fetch.
    void Run(const std::string& sql) {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        FOwner->Check(lib.StmtPrepare2(FOwner->SvcCtx(), &FStmt, err, reinterpret_cast<const OraText*>(sql.data()),
                                       static_cast<ub4>(sql.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
                      "prepare");
        ub2 type = 0;
        FOwner->Check(lib.AttrGet(FStmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err), "statement type");
        // Only OCI_STMT_SELECT counts as a query; every other statement type runs once and is
        // committed.
        if (type == OCI_STMT_SELECT) {
            ub4 prefetch = static_cast<ub4>(FOptions.FetchRows);
            FOwner->Check(lib.AttrSet(FStmt, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, err), "prefetch");
            // Zero iterations execute the query without fetching rows, so the defines from
            // Describe can be set up before the first StmtFetch2.
            FOwner->Check(lib.StmtExecute(FOwner->SvcCtx(), FStmt, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), "execute");
            FReturnsRows = true;
            Describe();
        } else {
            FOwner->Check(lib.StmtExecute(FOwner->SvcCtx(), FStmt, err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS),
                          "execute");
            ub4 count = 0;
            // The return code is not checked: if the attribute can not be read, the count stays 0.
            lib.AttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err);
            FRowsAffected = count;
            // With FReturnsRows still false, Fetch returns false at once.
            FDone = true;
        }
    }

    bool ReturnsRows() const override { return FReturnsRows; }
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    const std::vector<TFieldDef>& Fields() const override { return FFields; }

    // Rows are served from the current batch first, and a new StmtFetch2 runs only once the batch
    // is used up. Example with FetchRows 100 and 250 rows: the first two fetches fill 100 slots
    // each, and the third returns OCI_NO_DATA with 50 rows, which are still served before Fetch
    // returns false.
    bool Fetch() override {
        if (!FReturnsRows) return false;
        // Moving to the next row only invalidates the text cache, since the buffers already hold
        // the whole batch.
        if (FRow + 1 < FRowsInBatch) {
            ++FRow;
            FCacheValid.assign(FFields.size(), false);
            return true;
        }
        // The rows the failing fetch did deliver are read; now its error.
        if (FPendingError) {
            std::exception_ptr error = FPendingError;
            FPendingError = nullptr;
            NoRow();
            std::rethrow_exception(error);
        }
        if (FDone) {
            NoRow();
            return false;
        }
        const TOciLibrary& lib = FOwner->Library();
        sword rc = lib.StmtFetch2(FStmt, FOwner->ErrorHandle(), static_cast<ub4>(FOptions.FetchRows), OCI_FETCH_NEXT, 0,
                                  OCI_DEFAULT);
        NoRow();  // until the new batch is known, no row of the old one is current
        std::exception_ptr error;
        if (rc == OCI_NO_DATA) {
            FDone = true;  // the last batch may still hold rows
        } else if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            try {
                FOwner->Check(rc, "fetch");
            } catch (const EDBFatalReadError&) {
                FDone = true;
                error = std::current_exception();
            } catch (...) {
                error = std::current_exception();
            }
        }
        ub4 fetched = 0;
        // If the count can not be read, it is treated as no rows.
        if (lib.AttrGet(FStmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, FOwner->ErrorHandle()) != OCI_SUCCESS)
            fetched = 0;
        // A count above the number of row slots can not be served from the buffers, so it is
        // treated as none.
        if (fetched > static_cast<ub4>(FOptions.FetchRows)) fetched = 0;
        if (fetched == 0) {
            // With no rows to serve, the error is thrown at once rather than held back.
            if (error) std::rethrow_exception(error);
            FDone = true;
            return false;
        }
        // Held back until the rows of this batch have been served.
        FPendingError = error;
        FRowsInBatch = static_cast<int>(fetched);
        FRow = 0;
        FCacheValid.assign(FFields.size(), false);
        // Runs before any row of the batch is handed out, so Format and Bytes see lengths already
        // cut to whole characters.
        CheckTruncation();
        return true;
    }

    // With no current row every column reads as NULL; i is not range-checked.
    bool IsNull(int i) const override { return FRow < 0 || FColumns[i].Indicators[FRow] == -1; }

    // The view points into FCache[i], which is replaced when Text(i) is next called on a later
    // row.
    std::string_view Text(int i) override {
        if (FRow < 0) throw Exception("No current row");
        if (FCacheValid[i]) return FCache[i];
        FCache[i] = IsNull(i) ? std::string() : Format(i);
        FCacheValid[i] = true;
        return FCache[i];
    }

    // Decided by the define type: BLOB, RAW and LONG RAW are binary, and a NULL value never is.
    bool IsBinary(int i) override {
        if (FRow < 0 || IsNull(i)) return false;
        ub2 type = FColumns[i].DefineType;
        return type == SQLT_BLOB || type == SQLT_BIN || type == SQLT_LBI;
    }

    // Unlike Text, which renders BLOB and RAW values as hex, this returns their raw bytes; any
    // other column gives its text.
    std::string Bytes(int i) override {
        if (FRow < 0) throw Exception("No current row");
        if (IsNull(i)) return {};
        const TColumn& c = FColumns[i];
        if (c.DefineType == SQLT_BLOB) return ReadLob(c);
        if (c.DefineType == SQLT_BIN || c.DefineType == SQLT_LBI)
            return std::string(reinterpret_cast<const char*>(Value(c)), c.Lengths[FRow]);
        return std::string(Text(i));
    }

private:
    // For a LOB column Buffer is empty; its values are reached through Lobs instead.
    const unsigned char* Value(const TColumn& c) const { return c.Buffer.data() + static_cast<size_t>(FRow) * c.Size; }

    // FRowsInBatch 0 with FRow -1 makes Fetch go to the database next time, and makes Text and
    // Bytes throw until a row is current.
    void NoRow() {
        FRowsInBatch = 0;
        FRow = -1;
    }

    // A value longer than its buffer arrives cut, with its full length (or -2) in the
    // indicator. Text is cut back to a whole character, and the cut is reported once
    // per column, naming it.
    void CheckTruncation() {
        for (size_t i = 0; i < FColumns.size(); ++i) {
            TColumn& c = FColumns[i];
            // Only buffer-defined variable types can arrive cut; LOBs are read whole and the
            // fixed-size types always fit.
            if (c.DefineType != SQLT_CHR && c.DefineType != SQLT_BIN && c.DefineType != SQLT_LBI) continue;
            for (int r = 0; r < FRowsInBatch; ++r) {
                const sb2 ind = c.Indicators[r];
                // A value was cut when the indicator is -2, or when it is positive and above the
                // returned length. Example: a 500-byte value in a 400-byte slot has indicator 500
                // and length 400.
                if (ind != -2 && (ind <= 0 || ind <= c.Lengths[r])) continue;
                if (c.Text) {
                    const unsigned char* v = c.Buffer.data() + static_cast<size_t>(r) * c.Size;
                    // Only text is cut back to a whole character; binary values keep every byte
                    // delivered.
                    c.Lengths[r] = static_cast<ub2>(WholeUtf8Prefix(v, c.Lengths[r]));
                }
                if (!c.TruncationReported) {
                    c.TruncationReported = true;
                    // ind here is that of the first cut row found in this column.
                    GlobalLog().Log(llWarn, "Oracle column \"" + FFields[i].Name + "\": a value longer than " +
                                                std::to_string(c.Size) + " bytes was cut to what could be read (" +
                                                (ind == -2 ? std::string("more than 32767") : std::to_string(ind)) +
                                                " bytes at the server)");
                }
            }
        }
    }

    std::string Format(int i) {
        const TColumn& c = FColumns[i];
        const unsigned char* v = Value(c);
        switch (c.DefineType) {
        // The full 22-byte slot is handed over, since a VARNUM carries its own length in its first
        // byte.
        case SQLT_VNU: return OraVarNumToText(v, static_cast<size_t>(c.Size));
        case SQLT_DAT: return OraDateToText(v);
        case SQLT_BOL: { int b; std::memcpy(&b, v, sizeof b); return b ? "True" : "False"; }
        case SQLT_BFLOAT: { float f; std::memcpy(&f, v, sizeof f); return BinaryFloatText(f); }
        case SQLT_BDOUBLE: { double d; std::memcpy(&d, v, sizeof d); return BinaryDoubleText(d); }
        case SQLT_BIN:
        // Binary values are shown as hex over their returned length only.
        case SQLT_LBI: return HexText(v, c.Lengths[FRow]);
        // Read whole and shown as hex.
        case SQLT_BLOB: { std::string raw = ReadLob(c); return HexText(raw.data(), raw.size()); }
        case SQLT_CLOB: return ReadLob(c);
        default: {
            // Every value fetched as SQLT_CHR ends here: strings, timestamps, rowids, intervals,
            // LONG and XMLType.
            std::string text(reinterpret_cast<const char*>(v), c.Lengths[FRow]);
            if (c.OciType == SQLT_TIMESTAMP || c.OciType == SQLT_TIMESTAMP_TZ || c.OciType == SQLT_TIMESTAMP_LTZ)
                return TrimTimestampFraction(text);
            if (c.OciType == SQLT_AFC && FOptions.TrimFixedChar) {
                size_t e = text.find_last_not_of(' ');
                // Only trailing spaces go; a value made only of spaces becomes empty.
                text.erase(e == std::string::npos ? 0 : e + 1);
            }
            return text;
        }
        }
    }

    // A whole LOB of the current row: bytes of a BLOB, UTF-8 text of a CLOB/NCLOB.
    std::string ReadLob(const TColumn& c) {
        // Reads the LOB in chunks of 256 Ki units (characters for a CLOB, bytes for a BLOB) until
        // its length is reached. Example: a CLOB of 600000 characters is read at offsets 1, 262145
        // and 524289, taking 262144, 262144 and 75712 characters. An empty LOB skips the loop and
        // gives "".
        const TOciLibrary& lib = FOwner->Library();
        OCILobLocator* loc = c.Lobs[FRow];
        oraub8 length = 0;  // characters of a CLOB, bytes of a BLOB
        FOwner->Check(lib.LobGetLength2(FOwner->SvcCtx(), FOwner->ErrorHandle(), loc, &length), "LOB length");
        const bool chars = c.DefineType == SQLT_CLOB;
        constexpr oraub8 kChunk = 256 * 1024;
        std::string out;
        // A CLOB's chunk needs up to 4 UTF-8 bytes per character, so its buffer is four times the
        // chunk.
        std::vector<unsigned char> buffer(static_cast<size_t>(chars ? kChunk * 4 : kChunk));
        oraub8 offset = 1;  // 1-based, in the LOB's own unit
        while (offset <= length) {
            oraub8 want = std::min<oraub8>(kChunk, length - offset + 1);
            // The amount is given in the LOB's own unit; after the call byteAmount holds the bytes
            // written to the buffer, and charAmount the characters read.
            oraub8 byteAmount = chars ? 0 : want, charAmount = chars ? want : 0;
            sword rc = lib.LobRead2(FOwner->SvcCtx(), FOwner->ErrorHandle(), loc, &byteAmount, &charAmount, offset,
                                    buffer.data(), buffer.size(), OCI_ONE_PIECE, nullptr, nullptr, 0, c.CharsetForm);
            // OCI_NO_DATA means the end was reached: it is not an error, and it stops the loop.
            if (rc != OCI_NO_DATA) FOwner->Check(rc, "LOB read");
            out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(byteAmount));
            oraub8 advanced = chars ? charAmount : byteAmount;
            // An advance of zero stops the loop so that it can not spin at one offset.
            if (advanced == 0 || rc == OCI_NO_DATA) break;
            offset += advanced;
        }
        return out;
    }

    // Columns and fields are sized before the loop so that position pos maps to index pos - 1;
    // each column is defined right after it is described. A column that can not be read throws
    // here and fails Run.
    void Describe() {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        ub4 count = 0;
        FOwner->Check(lib.AttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err), "column count");
        FColumns.resize(count);
        FFields.resize(count);
        for (ub4 pos = 1; pos <= count; ++pos) {
            DescribeColumn(ReadParam(pos), FColumns[pos - 1], FFields[pos - 1]);
            Define(pos, FColumns[pos - 1]);
        }
        FCache.assign(count, std::string());
        FCacheValid.assign(count, false);
    }

    // The column's describe attributes; its descriptor is freed before this returns.
    TParamInfo ReadParam(ub4 pos) {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        void* param = nullptr;
        FOwner->Check(lib.ParamGet(FStmt, OCI_HTYPE_STMT, err, &param, pos), "describe");
        TParamInfo p;
        OraText* name = nullptr;
        ub4 nameLen = 0;
        // Return codes are ignored: an attribute that can not be read keeps its default of zero or
        // empty.
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.Type, nullptr, OCI_ATTR_DATA_TYPE, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.DataSize, nullptr, OCI_ATTR_DATA_SIZE, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.Precision, nullptr, OCI_ATTR_PRECISION, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.Scale, nullptr, OCI_ATTR_SCALE, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.Form, nullptr, OCI_ATTR_CHARSET_FORM, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.CharUsed, nullptr, OCI_ATTR_CHAR_USED, err);
        lib.AttrGet(param, OCI_DTYPE_PARAM, &p.CharSize, nullptr, OCI_ATTR_CHAR_SIZE, err);
        // The name lives in the descriptor's memory: copied before it is freed.
        p.Name = name ? std::string(reinterpret_cast<const char*>(name), nameLen) : std::string();
        // Only object, REF and named-collection columns carry a type name, built as schema, ".",
        // name.
        if (p.Type == SQLT_NTY || p.Type == SQLT_REF || p.Type == SQLT_NCO) {
            OraText* text = nullptr;
            ub4 len = 0;
            if (lib.AttrGet(param, OCI_DTYPE_PARAM, &text, &len, OCI_ATTR_SCHEMA_NAME, err) == OCI_SUCCESS && text && len)
                p.TypeName = std::string(reinterpret_cast<const char*>(text), len) + ".";
            text = nullptr;
            len = 0;
            if (lib.AttrGet(param, OCI_DTYPE_PARAM, &text, &len, OCI_ATTR_TYPE_NAME, err) == OCI_SUCCESS && text)
                p.TypeName += std::string(reinterpret_cast<const char*>(text), len);
        }
        // Every value in p has been copied, so nothing refers to the descriptor after this.
        lib.DescriptorFree(param, OCI_DTYPE_PARAM);
        return p;
    }

    // The column's fetch buffers (LOB locators for a LOB) for FetchRows rows, defined at pos.
    void Define(ub4 pos, TColumn& c) {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        const int rows = FOptions.FetchRows;
        void* target;
        // A LOB column is defined as an array of locator pointers, one per row slot, instead of
        // value bytes.
        if (c.DefineType == SQLT_CLOB || c.DefineType == SQLT_BLOB) {
            c.Size = static_cast<sb4>(sizeof(OCILobLocator*));
            c.Lobs.assign(static_cast<size_t>(rows), nullptr);
            for (auto& l : c.Lobs)
                FOwner->Check(lib.DescriptorAlloc(FOwner->EnvHandle(), reinterpret_cast<void**>(&l), OCI_DTYPE_LOB, 0, nullptr), "LOB locator");
            target = c.Lobs.data();
        } else {
            // FetchRows slots of c.Size bytes each, zero-filled.
            c.Buffer.assign(static_cast<size_t>(c.Size) * rows, 0);
            target = c.Buffer.data();
        }
        c.Indicators.assign(static_cast<size_t>(rows), 0);
        c.Lengths.assign(static_cast<size_t>(rows), 0);
        OCIDefine* define = nullptr;
        // OCI writes into the value, indicator and length arrays on every fetch, so none of them
        // is resized after this.
        FOwner->Check(lib.DefineByPos(FStmt, &define, err, pos, target, c.Size, c.DefineType, c.Indicators.data(),
                                      c.Lengths.data(), nullptr, OCI_DEFAULT),
                      "define");
    }

    TOracleUniProvider* FOwner;
    TCursorOptions FOptions;
    OCIStmt* FStmt = nullptr;
    bool FReturnsRows = false;
    // Set by OCI_NO_DATA, by a fatal read error, by a fetch that delivers no rows, and for
    // statements that return no rows.
    bool FDone = false;
    std::int64_t FRowsAffected = 0;
    std::vector<TFieldDef> FFields;
    std::vector<TColumn> FColumns;
    // Rows the last fetch delivered; FRow is the current one within them, -1 when none is current.
    int FRowsInBatch = 0;
    int FRow = -1;
    std::vector<std::string> FCache;
    // Per column, whether FCache holds the text of the current row.
    std::vector<bool> FCacheValid;
    // Set only when a fetch delivered rows and failed, so its error is thrown after those rows are
    // served.
    std::exception_ptr FPendingError;  // of a fetch that delivered rows and then failed
};

}  // namespace

// If Run throws, the unique_ptr destroys the cursor, and its destructor releases any prepared
// statement and locators.
std::unique_ptr<TProviderCursor> OracleOpenCursor(TOracleUniProvider* owner, const std::string& sql,
                                                  const TCursorOptions& options) {
    auto cursor = std::make_unique<TOracleUniCursor>(owner, options);
    cursor->Run(sql);
    return cursor;
}
