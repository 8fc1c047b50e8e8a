// The Oracle provider over OCI. Longer than most files: connection, cursor (describe,
// defines, fetch with its error and truncation rules) and the connect-text helpers share
// the OCI handles and error checking, and read best side by side.
#include "db/oracle/OracleUniProvider.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/Logger.h"
#include "app/Settings.h"
#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/oracle/OciLibrary.h"
#include "db/oracle/OraValue.h"
#include "base/StrUtil.h"

static const bool kOracleRegistered =
    (TUniProviders::Register("Oracle", [] { return std::make_unique<TOracleUniProvider>(); }), true);

namespace {

bool OptionTrue(const TSpecificOptions& options, const char* name, bool def) {
    auto it = options.find(name);
    if (it == options.end() || it->second.empty()) return def;
    std::string v = UpperCase(TrimSpace(it->second));
    return v == "TRUE" || v == "1" || v == "-1" || v == "YES";
}

std::string Option(const TSpecificOptions& options, const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

// host:port:name split at the first two colons; false when there are fewer.
bool SplitServer(const std::string& server, std::string& host, std::string& port, std::string& name) {
    size_t a = server.find(':');
    if (a == std::string::npos) return false;
    size_t b = server.find(':', a + 1);
    if (b == std::string::npos) return false;
    host = TrimSpace(server.substr(0, a));
    port = TrimSpace(server.substr(a + 1, b - a - 1));
    name = TrimSpace(server.substr(b + 1));
    return true;
}

// Characters that would change the structure of an Easy Connect string or descriptor.
bool SafeConnectPart(const std::string& s) {
    return s.find_first_of("()=/ \t\r\n'\"") == std::string::npos;
}

// A literal for SQL text: quotes doubled, so a name can not end the literal.
std::string SqlLiteral(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// Per-column fetch buffers: FetchRows values of Size bytes, indicators, lengths.
struct TColumn {
    ub2 OciType = 0;       // described type
    ub2 DefineType = 0;    // type we fetch as
    ub1 CharsetForm = SQLCS_IMPLICIT;
    sb4 Size = 0;          // bytes per value
    std::vector<unsigned char> Buffer;
    std::vector<sb2> Indicators;
    std::vector<ub2> Lengths;
    std::vector<OCILobLocator*> Lobs;
    bool Text = false;         // a character value: cut only between characters
    bool TruncationReported = false;
};

// Most bytes one defined value may take: the lengths OCIDefineByPos returns are ub2.
constexpr sb4 kMaxDefineBytes = 65532;

// The length of the longest prefix of p[0..n) that ends with a whole UTF-8 character.
size_t WholeUtf8Prefix(const unsigned char* p, size_t n) {
    size_t i = n, continuation = 0;
    while (i > 0 && continuation < 3 && (p[i - 1] & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0) return n;
    const unsigned char lead = p[i - 1];
    const size_t need = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    return continuation + 1 >= need ? n : i - 1;
}

}  // namespace

// ---- Pure helpers ---------------------------------------------------------------

std::string OracleConnectString(const std::string& server) {
    std::string host, port, name;
    if (!SplitServer(server, host, port, name)) return TrimSpace(server);
    // "::ALIAS": composed from a command line that named only a database.
    if (host.empty() && port.empty()) return name;
    if (host.empty() || name.empty() || !SafeConnectPart(host) || !SafeConnectPart(name) ||
        (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos))
        throw Exception("Invalid server \"" + server + "\": expected host:port:service");
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "//" + host + (port.empty() ? "" : ":" + port) + "/" + name;
}

std::string OracleSidDescriptor(const std::string& server) {
    std::string host, port, name;
    if (!SplitServer(server, host, port, name) || host.empty() || name.empty()) return "";
    if (port.empty()) port = "1521";
    if (!SafeConnectPart(host) || !SafeConnectPart(name) || port.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=" + host + ")(PORT=" + port + "))(CONNECT_DATA=(SID=" + name + ")))";
}

bool OracleServerAddress(const std::string& server, std::string& host, int& port) {
    std::string p, name;
    if (!SplitServer(server, host, p, name) || host.empty() || name.empty()) return false;
    if (p.empty()) p = "1521";
    if (p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
    port = std::atoi(p.c_str());
    return port > 0 && port < 65536;
}

std::string OracleServerVia(const std::string& server, int localPort) {
    std::string host, p, name;
    if (!SplitServer(server, host, p, name)) return server;
    return "127.0.0.1:" + std::to_string(localPort) + ":" + name;
}

std::string OracleLogonHint(int code) {
    switch (code) {
    case 12154:
        return "The TNS alias is not known: check the name and the tnsnames.ora file of the TNS folder, or connect with "
               "TCP/IP (server, port and service name).";
    case 12514:
    case 12505:
        return "The listener does not know this database: check the service name (or SID).";
    case 12541:
        return "No listener answers at this server and port: check the address, the port and that the database "
               "listener is running.";
    case 1017:
        return "Check the user name and the password; passwords are case-sensitive.";
    case 28000:
        return "The account is locked: ask the database administrator to unlock it.";
    case 28001:
        return "The password has expired: change it (for example with SQL*Plus) and log on again.";
    default:
        return "";
    }
}

std::string OracleAliasDescriptor(const std::string& folder, const std::string& alias) {
    if (folder.empty() || alias.empty()) return "";
    std::ifstream in(folder + (folder.back() == '/' ? "" : "/") + "tnsnames.ora");
    if (!in) return "";
    std::string text, line;
    while (std::getline(in, line)) {
        std::string t = TrimSpace(line);
        if (!t.empty() && t[0] == '#') continue;
        size_t hash = line.find('#');  // a comment after an entry
        text += (hash == std::string::npos ? line : line.substr(0, hash)) + "\n";
    }
    const std::string wanted = UpperCase(TrimSpace(alias));
    size_t i = 0;
    while (i < text.size()) {
        // Names up to "=" at depth 0 ("A, B.EXAMPLE.COM ="), then one parenthesised value.
        size_t eq = text.find('=', i);
        if (eq == std::string::npos) return "";
        std::string names = text.substr(i, eq - i);
        size_t open = text.find('(', eq);
        if (open == std::string::npos) return "";
        int depth = 0;
        size_t end = open;
        for (; end < text.size(); ++end) {
            if (text[end] == '(') ++depth;
            else if (text[end] == ')' && --depth == 0) break;
        }
        if (end >= text.size()) return "";
        std::stringstream list(names);
        std::string name;
        while (std::getline(list, name, ',')) {
            std::string n = UpperCase(TrimSpace(name));
            if (n == wanted || n == wanted + ".WORLD") {
                std::string value = text.substr(open, end - open + 1);
                std::string compact;  // one line, as the client takes a descriptor
                for (char ch : value)
                    if (ch != '\n' && ch != '\r') compact += ch;
                return compact;
            }
        }
        i = end + 1;
    }
    return "";
}

std::string OracleMachineTimeZone(bool region) {
    auto safe = [](const std::string& z) {
        return !z.empty() && z.size() < 64 && z.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") == std::string::npos;
    };
    if (region) {
        std::string zone;
        const char* tz = std::getenv("TZ");
        if (tz && *tz) {
            zone = tz;
            if (zone[0] == ':') zone.erase(0, 1);
            size_t info = zone.find("zoneinfo/");
            if (info != std::string::npos) zone.erase(0, info + 9);
            // A POSIX rule ("CET-1CEST") names no region: the offset stands for it.
            if (zone.find('/') == std::string::npos && zone != "UTC" && zone != "GMT") zone.clear();
        } else {
            char target[512];
            ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
            if (n > 0) {
                std::string link(target, static_cast<size_t>(n));
                size_t info = link.find("zoneinfo/");
                if (info != std::string::npos) zone = link.substr(info + 9);
            }
        }
        if (safe(zone)) return zone;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff / 60;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return buf;
}

int OracleCallTimeoutSeconds() {
    std::string text = TrimSpace(ReadConfigString("Oracle", "CallTimeout", "900"));
    char* end = nullptr;
    long seconds = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || seconds < 0) return 900;
    return static_cast<int>(std::min<long>(seconds, 4294967));  // milliseconds fit in a ub4
}

// ---- Cursor ---------------------------------------------------------------------

class TOracleUniCursor : public TProviderCursor {
public:
    TOracleUniCursor(TOracleUniProvider* owner, const TCursorOptions& options) : FOwner(owner), FOptions(options) {
        if (FOptions.FetchRows < 1) FOptions.FetchRows = 1;
    }
    ~TOracleUniCursor() override {
        const TOciLibrary& lib = FOwner->Library();
        for (auto& c : FColumns)
            for (OCILobLocator* l : c.Lobs)
                if (l) lib.DescriptorFree(l, OCI_DTYPE_LOB);
        if (FStmt) lib.StmtRelease(FStmt, FOwner->ErrorHandle(), nullptr, 0, OCI_DEFAULT);
    }

    void Run(const std::string& sql) {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        FOwner->Check(lib.StmtPrepare2(FOwner->SvcCtx(), &FStmt, err, reinterpret_cast<const OraText*>(sql.data()),
                                       static_cast<ub4>(sql.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
                      "prepare");
        ub2 type = 0;
        FOwner->Check(lib.AttrGet(FStmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err), "statement type");
        if (type == OCI_STMT_SELECT) {
            ub4 prefetch = static_cast<ub4>(FOptions.FetchRows);
            FOwner->Check(lib.AttrSet(FStmt, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, err), "prefetch");
            FOwner->Check(lib.StmtExecute(FOwner->SvcCtx(), FStmt, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), "execute");
            FReturnsRows = true;
            Describe();
        } else {
            FOwner->Check(lib.StmtExecute(FOwner->SvcCtx(), FStmt, err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS),
                          "execute");
            ub4 count = 0;
            lib.AttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err);
            FRowsAffected = count;
            FDone = true;
        }
    }

    bool ReturnsRows() const override { return FReturnsRows; }
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    const std::vector<TFieldDef>& Fields() const override { return FFields; }

    bool Fetch() override {
        if (!FReturnsRows) return false;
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
        if (lib.AttrGet(FStmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, FOwner->ErrorHandle()) != OCI_SUCCESS)
            fetched = 0;
        if (fetched > static_cast<ub4>(FOptions.FetchRows)) fetched = 0;
        if (fetched == 0) {
            if (error) std::rethrow_exception(error);
            FDone = true;
            return false;
        }
        FPendingError = error;
        FRowsInBatch = static_cast<int>(fetched);
        FRow = 0;
        FCacheValid.assign(FFields.size(), false);
        CheckTruncation();
        return true;
    }

    bool IsNull(int i) const override { return FRow < 0 || FColumns[i].Indicators[FRow] == -1; }

    std::string_view Text(int i) override {
        if (FRow < 0) throw Exception("No current row");
        if (FCacheValid[i]) return FCache[i];
        FCache[i] = IsNull(i) ? std::string() : Format(i);
        FCacheValid[i] = true;
        return FCache[i];
    }

    bool IsBinary(int i) override {
        if (FRow < 0 || IsNull(i)) return false;
        ub2 type = FColumns[i].DefineType;
        return type == SQLT_BLOB || type == SQLT_BIN || type == SQLT_LBI;
    }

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
    const unsigned char* Value(const TColumn& c) const { return c.Buffer.data() + static_cast<size_t>(FRow) * c.Size; }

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
            if (c.DefineType != SQLT_CHR && c.DefineType != SQLT_BIN && c.DefineType != SQLT_LBI) continue;
            for (int r = 0; r < FRowsInBatch; ++r) {
                const sb2 ind = c.Indicators[r];
                if (ind != -2 && (ind <= 0 || ind <= c.Lengths[r])) continue;
                if (c.Text) {
                    const unsigned char* v = c.Buffer.data() + static_cast<size_t>(r) * c.Size;
                    c.Lengths[r] = static_cast<ub2>(WholeUtf8Prefix(v, c.Lengths[r]));
                }
                if (!c.TruncationReported) {
                    c.TruncationReported = true;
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
        case SQLT_VNU: return OraVarNumToText(v, static_cast<size_t>(c.Size));
        case SQLT_DAT: return OraDateToText(v);
        case SQLT_BOL: { int b; std::memcpy(&b, v, sizeof b); return b ? "True" : "False"; }
        case SQLT_BFLOAT: { float f; std::memcpy(&f, v, sizeof f); return BinaryFloatText(f); }
        case SQLT_BDOUBLE: { double d; std::memcpy(&d, v, sizeof d); return BinaryDoubleText(d); }
        case SQLT_BIN:
        case SQLT_LBI: return HexText(v, c.Lengths[FRow]);
        case SQLT_BLOB: { std::string raw = ReadLob(c); return HexText(raw.data(), raw.size()); }
        case SQLT_CLOB: return ReadLob(c);
        default: {
            std::string text(reinterpret_cast<const char*>(v), c.Lengths[FRow]);
            if (c.OciType == SQLT_TIMESTAMP || c.OciType == SQLT_TIMESTAMP_TZ || c.OciType == SQLT_TIMESTAMP_LTZ)
                return TrimTimestampFraction(text);
            if (c.OciType == SQLT_AFC && FOptions.TrimFixedChar) {
                size_t e = text.find_last_not_of(' ');
                text.erase(e == std::string::npos ? 0 : e + 1);
            }
            return text;
        }
        }
    }

    // A whole LOB of the current row: bytes of a BLOB, UTF-8 text of a CLOB/NCLOB.
    std::string ReadLob(const TColumn& c) {
        const TOciLibrary& lib = FOwner->Library();
        OCILobLocator* loc = c.Lobs[FRow];
        oraub8 length = 0;  // characters of a CLOB, bytes of a BLOB
        FOwner->Check(lib.LobGetLength2(FOwner->SvcCtx(), FOwner->ErrorHandle(), loc, &length), "LOB length");
        const bool chars = c.DefineType == SQLT_CLOB;
        constexpr oraub8 kChunk = 256 * 1024;
        std::string out;
        std::vector<unsigned char> buffer(static_cast<size_t>(chars ? kChunk * 4 : kChunk));
        oraub8 offset = 1;  // 1-based, in the LOB's own unit
        while (offset <= length) {
            oraub8 want = std::min<oraub8>(kChunk, length - offset + 1);
            oraub8 byteAmount = chars ? 0 : want, charAmount = chars ? want : 0;
            sword rc = lib.LobRead2(FOwner->SvcCtx(), FOwner->ErrorHandle(), loc, &byteAmount, &charAmount, offset,
                                    buffer.data(), buffer.size(), OCI_ONE_PIECE, nullptr, nullptr, 0, c.CharsetForm);
            if (rc != OCI_NO_DATA) FOwner->Check(rc, "LOB read");
            out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(byteAmount));
            oraub8 advanced = chars ? charAmount : byteAmount;
            if (advanced == 0 || rc == OCI_NO_DATA) break;
            offset += advanced;
        }
        return out;
    }

    void Describe() {
        const TOciLibrary& lib = FOwner->Library();
        OCIError* err = FOwner->ErrorHandle();
        ub4 count = 0;
        FOwner->Check(lib.AttrGet(FStmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err), "column count");
        const int rows = FOptions.FetchRows;
        FColumns.resize(count);
        FFields.resize(count);
        for (ub4 pos = 1; pos <= count; ++pos) {
            void* param = nullptr;
            FOwner->Check(lib.ParamGet(FStmt, OCI_HTYPE_STMT, err, &param, pos), "describe");
            TColumn& c = FColumns[pos - 1];
            TFieldDef& f = FFields[pos - 1];
            ub2 type = 0, dataSize = 0, charSize = 0;
            sb2 precision = 0;
            sb1 scale = 0;
            ub1 form = SQLCS_IMPLICIT, charUsed = 0;
            OraText* name = nullptr;
            ub4 nameLen = 0;
            lib.AttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLen, OCI_ATTR_NAME, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &dataSize, nullptr, OCI_ATTR_DATA_SIZE, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &form, nullptr, OCI_ATTR_CHARSET_FORM, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &charUsed, nullptr, OCI_ATTR_CHAR_USED, err);
            lib.AttrGet(param, OCI_DTYPE_PARAM, &charSize, nullptr, OCI_ATTR_CHAR_SIZE, err);
            // The name lives in the descriptor's memory: copied before it is freed.
            f.Name = name ? std::string(reinterpret_cast<const char*>(name), nameLen) : std::string();
            std::string typeName;  // of a named type, "SCHEMA.NAME"
            if (type == SQLT_NTY || type == SQLT_REF || type == SQLT_NCO) {
                OraText* text = nullptr;
                ub4 len = 0;
                if (lib.AttrGet(param, OCI_DTYPE_PARAM, &text, &len, OCI_ATTR_SCHEMA_NAME, err) == OCI_SUCCESS && text && len)
                    typeName = std::string(reinterpret_cast<const char*>(text), len) + ".";
                text = nullptr;
                len = 0;
                if (lib.AttrGet(param, OCI_DTYPE_PARAM, &text, &len, OCI_ATTR_TYPE_NAME, err) == OCI_SUCCESS && text)
                    typeName += std::string(reinterpret_cast<const char*>(text), len);
            }
            lib.DescriptorFree(param, OCI_DTYPE_PARAM);
            c.OciType = type;
            c.CharsetForm = form ? form : SQLCS_IMPLICIT;
            const bool national = form == SQLCS_NCHAR;
            const int chars = charUsed || national ? charSize : dataSize;
            // UTF-8 needs up to 4 bytes for a character of any server character set.
            // Byte semantics in a single-byte database still means up to 4 bytes a character
            // here, so the larger of both sizes counts.
            const sb4 textBytes = std::clamp<sb4>(std::max<sb4>(dataSize, charSize) * 4, 16, kMaxDefineBytes);
            switch (type) {
            case SQLT_NUM:
                c.DefineType = SQLT_VNU; c.Size = 22;
                f.Precision = precision; f.Scale = scale;
                if (scale == -127 && precision > 0) {
                    f.DataType = ftFloat;
                    f.NativeType = "FLOAT(" + std::to_string(precision) + ")";
                } else if (precision > 0 && scale == 0) {
                    f.DataType = precision <= 9 ? ftInteger : precision <= 18 ? ftLargeint : ftBCD;
                    f.NativeType = "NUMBER(" + std::to_string(precision) + ",0)";
                } else {
                    f.DataType = ftBCD;
                    f.NativeType = precision > 0 ? "NUMBER(" + std::to_string(precision) + "," + std::to_string(scale) + ")"
                                                 : "NUMBER";
                }
                break;
            case SQLT_IBFLOAT:
                c.DefineType = SQLT_BFLOAT; c.Size = 4; f.DataType = ftFloat; f.NativeType = "BINARY_FLOAT"; break;
            case SQLT_IBDOUBLE:
                c.DefineType = SQLT_BDOUBLE; c.Size = 8; f.DataType = ftFloat; f.NativeType = "BINARY_DOUBLE"; break;
            case SQLT_DAT:
                c.DefineType = SQLT_DAT; c.Size = 7; f.DataType = ftDateTime; f.NativeType = "DATE"; break;
            case SQLT_TIMESTAMP:
            case SQLT_TIMESTAMP_TZ:
            case SQLT_TIMESTAMP_LTZ:
                c.DefineType = SQLT_CHR; c.Size = 80; c.Text = true;
                // Local-time-zone values arrive in the session's zone, without one.
                f.DataType = type == SQLT_TIMESTAMP_TZ ? ftTimeStampOffset : ftTimeStamp;
                f.NativeType = type == SQLT_TIMESTAMP ? "TIMESTAMP" : type == SQLT_TIMESTAMP_TZ ? "TIMESTAMP WITH TIME ZONE"
                                                                                                 : "TIMESTAMP WITH LOCAL TIME ZONE";
                break;
            case SQLT_CHR:
            case SQLT_AFC:
                c.DefineType = SQLT_CHR; c.Size = textBytes; f.Size = chars; c.Text = true;
                f.DataType = type == SQLT_AFC ? (national ? ftFixedWideChar : ftFixedChar) : (national ? ftWideString : ftString);
                f.NativeType = std::string(national ? "N" : "") + (type == SQLT_AFC ? "CHAR(" : "VARCHAR2(") + std::to_string(chars) + ")";
                break;
            case SQLT_RID:
            case SQLT_RDD:
            case OCI_TYPECODE_UROWID:
                // Logical rowids of index-organized tables run to about 4000 bytes.
                c.DefineType = SQLT_CHR; c.Size = 4000; c.Text = true; f.DataType = ftString;
                f.NativeType = type == OCI_TYPECODE_UROWID ? "UROWID" : "ROWID";
                break;
            case SQLT_INTERVAL_YM:
            case SQLT_INTERVAL_DS:
                // The database's own text: "+02-03", "+01 02:03:04.500000".
                c.DefineType = SQLT_CHR; c.Size = 64; c.Text = true; f.DataType = ftString;
                f.NativeType = type == SQLT_INTERVAL_YM ? "INTERVAL YEAR TO MONTH" : "INTERVAL DAY TO SECOND";
                break;
            case SQLT_LNG:
                // LONG: up to what one fetch buffer holds; a longer value is cut there, between
                // characters, with a warning.
                c.DefineType = SQLT_CHR; c.Size = kMaxDefineBytes; c.Text = true; f.DataType = ftMemo; f.NativeType = "LONG"; break;
            case SQLT_BOL:
                c.DefineType = SQLT_BOL; c.Size = static_cast<sb4>(sizeof(int)); f.DataType = ftBoolean; f.NativeType = "BOOLEAN";
                break;
            case SQLT_JSON:
                // Read whole as text, like a CLOB.
                c.DefineType = SQLT_CLOB; c.CharsetForm = SQLCS_IMPLICIT; f.DataType = ftMemo; f.NativeType = "JSON"; break;
            case SQLT_NTY:
            case SQLT_REF:
            case SQLT_NCO:
                if (typeName == "SYS.XMLTYPE" || typeName == "XMLTYPE") {
                    // XMLType comes as its text; a document longer than the buffer is cut with a warning.
                    c.DefineType = SQLT_CHR; c.Size = 32768; c.Text = true; f.DataType = ftMemo; f.NativeType = "XMLTYPE";
                    break;
                }
                throw Exception("Column \"" + f.Name + "\" has the object type " + (typeName.empty() ? std::string("?") : typeName) +
                                ", which can not be exported as it is; select its attributes (" + f.Name +
                                ".attribute) or convert it to text in a query instead");
            case SQLT_BFILE:
                throw Exception("Column \"" + f.Name + "\" is a BFILE (a file outside the database), which can not be read; "
                                "select its contents in a query instead, for example TO_BLOB(" + f.Name + ")");
            case SQLT_BIN:
                c.DefineType = SQLT_BIN; c.Size = std::max<sb4>(dataSize, 1); f.Size = dataSize;
                f.DataType = ftVarBytes; f.NativeType = "RAW(" + std::to_string(dataSize) + ")";
                break;
            case SQLT_LBI:
                c.DefineType = SQLT_LBI; c.Size = 65532; f.DataType = ftBlob; f.NativeType = "LONG RAW"; break;
            case SQLT_CLOB:
                c.DefineType = SQLT_CLOB; f.DataType = ftOraClob; f.NativeType = national ? "NCLOB" : "CLOB"; break;
            case SQLT_BLOB:
                c.DefineType = SQLT_BLOB; f.DataType = ftOraBlob; f.NativeType = "BLOB"; break;
            default:
                throw Exception("Column \"" + f.Name + "\" has Oracle type code " + std::to_string(type) +
                                ", which can not be read; convert it in a query instead, for example with TO_CHAR(" +
                                f.Name + ")");
            }

            void* target;
            if (c.DefineType == SQLT_CLOB || c.DefineType == SQLT_BLOB) {
                c.Size = static_cast<sb4>(sizeof(OCILobLocator*));
                c.Lobs.assign(static_cast<size_t>(rows), nullptr);
                for (auto& l : c.Lobs)
                    FOwner->Check(lib.DescriptorAlloc(FOwner->EnvHandle(), reinterpret_cast<void**>(&l), OCI_DTYPE_LOB, 0, nullptr), "LOB locator");
                target = c.Lobs.data();
            } else {
                c.Buffer.assign(static_cast<size_t>(c.Size) * rows, 0);
                target = c.Buffer.data();
            }
            c.Indicators.assign(static_cast<size_t>(rows), 0);
            c.Lengths.assign(static_cast<size_t>(rows), 0);
            OCIDefine* define = nullptr;
            FOwner->Check(lib.DefineByPos(FStmt, &define, err, pos, target, c.Size, c.DefineType, c.Indicators.data(),
                                          c.Lengths.data(), nullptr, OCI_DEFAULT),
                          "define");
        }
        FCache.assign(count, std::string());
        FCacheValid.assign(count, false);
    }

    TOracleUniProvider* FOwner;
    TCursorOptions FOptions;
    OCIStmt* FStmt = nullptr;
    bool FReturnsRows = false;
    bool FDone = false;
    std::int64_t FRowsAffected = 0;
    std::vector<TFieldDef> FFields;
    std::vector<TColumn> FColumns;
    int FRowsInBatch = 0;
    int FRow = -1;
    std::vector<std::string> FCache;
    std::vector<bool> FCacheValid;
    std::exception_ptr FPendingError;  // of a fetch that delivered rows and then failed
};

// ---- Connection -----------------------------------------------------------------

TOracleUniProvider::~TOracleUniProvider() { Disconnect(); }

std::string TOracleUniProvider::ErrorText(int* code) {
    OraText buf[3072];
    sb4 errcode = 0;
    buf[0] = 0;
    if (FLib && FErr) FLib->ErrorGet(FErr, 1, nullptr, &errcode, buf, sizeof buf, OCI_HTYPE_ERROR);
    if (code) *code = errcode;
    std::string text(reinterpret_cast<const char*>(buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

bool OracleConnectionLost(int code) {
    switch (code) {
    case 28:     // the session was killed
    case 1012:   // not logged on
    case 1033:   // initialization or shutdown in progress
    case 1034:   // not available
    case 1089:   // immediate shutdown
    case 1092:   // instance terminated
    case 2396:   // idle time exceeded
    case 3113:   // end-of-file on communication channel
    case 3114:   // not connected
    case 3135:   // connection lost contact
    case 3156:   // the call timed out: the client closes the connection
    case 12152:  // unable to send break
    case 12537:  // connection closed
    case 12547:  // lost contact
    case 12570:  // packet reader failure
    case 12571:  // packet writer failure
        return true;
    default:
        return false;
    }
}

void TOracleUniProvider::Check(sword rc, const char* what) {
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) return;
    if (rc == OCI_INVALID_HANDLE) throw Exception(std::string("Oracle ") + what + ": invalid handle");
    int code = 0;
    std::string text = ErrorText(&code);
    if (text.empty()) text = std::string("Oracle ") + what + " failed (" + std::to_string(rc) + ")";
    if (OracleConnectionLost(code)) {
        // The session is gone: Connected() says so, and the next Connect starts afresh.
        FLost = true;
        throw EDBFatalReadError(text);
    }
    if (code == 1002) throw EDBFatalReadError(text);  // fetch out of sequence: the cursor is over
    throw Exception(text);
}

void TOracleUniProvider::FreeHandles() {
    if (!FLib) return;
    if (FSession) FLib->HandleFree(FSession, OCI_HTYPE_SESSION);
    if (FSvc) FLib->HandleFree(FSvc, OCI_HTYPE_SVCCTX);
    if (FSrv) FLib->HandleFree(FSrv, OCI_HTYPE_SERVER);
    if (FErr) FLib->HandleFree(FErr, OCI_HTYPE_ERROR);
    if (FEnv) FLib->HandleFree(FEnv, OCI_HTYPE_ENV);
    FSession = nullptr;
    FSvc = nullptr;
    FSrv = nullptr;
    FErr = nullptr;
    FEnv = nullptr;
}

void TOracleUniProvider::Disconnect() {
    if (!FLib) return;
    if (FSessionBegun) FLib->SessionEnd(FSvc, FErr, FSession, OCI_DEFAULT);
    if (FAttached) FLib->ServerDetach(FSrv, FErr, OCI_DEFAULT);
    FSessionBegun = false;
    FAttached = false;
    FLost = false;
    FreeHandles();
}

sword TOracleUniProvider::Attach(const std::string& dblink) {
    return FLib->ServerAttach(FSrv, FErr, reinterpret_cast<const OraText*>(dblink.data()), static_cast<sb4>(dblink.size()),
                              OCI_DEFAULT);
}

void TOracleUniProvider::Connect(const TConnectParams& params) {
    Disconnect();
    FLib = &TOciLibrary::Get();
    FLogonWarning.clear();

    // The TNS folder is not handed to the client through TNS_ADMIN: the client may read
    // it once per process, and setenv is unsafe once threads run. An alias found in the
    // folder's tnsnames.ora is given to the client as its connect descriptor instead.
    const std::string tnsAdmin = Option(params.Options, "TNSAdmin");

    // The program's text is UTF-8 throughout, so the client converts to AL32UTF8 whatever
    // UseUnicode says; the option only tells how wide character columns are counted.
    FUseUnicode = OptionTrue(params.Options, "UseUnicode", true);
    const ub2 charset = OCI_AL32UTF8_ID;
    auto fail = [&](const std::string& message) {
        Disconnect();
        throw Exception(message);
    };
    if (FLib->EnvNlsCreate(&FEnv, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, charset, charset) != OCI_SUCCESS ||
        !FEnv)
        fail("Can not create the Oracle client environment (" + FLib->Path + ")");
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSrv), OCI_HTYPE_SERVER, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSvc), OCI_HTYPE_SVCCTX, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr);
    if (!FErr || !FSrv || !FSvc || !FSession) fail("Can not allocate Oracle client handles");

    std::string server = TrimSpace(params.Server);
    if (server.find(':') == std::string::npos && params.Port > 0 && !params.Database.empty())
        server += ":" + std::to_string(params.Port) + ":" + params.Database;  // host, port and service apart
    std::string dblink;
    try {
        dblink = OracleConnectString(server);
    } catch (const Exception& e) {
        fail(e.what());
    }
    if (dblink == TrimSpace(server) && !tnsAdmin.empty()) {
        std::string descriptor = OracleAliasDescriptor(tnsAdmin, dblink);
        if (!descriptor.empty()) dblink = descriptor;
    }

    auto logonError = [&](sword rc) {
        int code = 0;
        std::string text = rc == OCI_INVALID_HANDLE ? "Oracle logon: invalid handle" : ErrorText(&code);
        std::string hint = OracleLogonHint(code);
        fail(hint.empty() ? text : text + "\n" + hint);
    };

    sword rc = Attach(dblink);
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
        int code = 0;
        std::string first = ErrorText(&code);
        std::string sid = code == 12514 ? OracleSidDescriptor(server) : "";
        sword rc2 = sid.empty() ? rc : Attach(sid);
        if (rc2 != OCI_SUCCESS && rc2 != OCI_SUCCESS_WITH_INFO) {
            if (!sid.empty()) {
                // Neither a service nor a SID of that name: report the service error.
                int code2 = 0;
                std::string second = ErrorText(&code2);
                if (code2 != 12505) logonError(rc2);
                fail(first + "\n" + OracleLogonHint(code));
            }
            logonError(rc);
        }
    }
    FAttached = true;
    Check(FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, FSrv, 0, OCI_ATTR_SERVER, FErr), "server");
    FLib->AttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(params.Username.data()),
                  static_cast<ub4>(params.Username.size()), OCI_ATTR_USERNAME, FErr);
    FLib->AttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(params.Password.data()),
                  static_cast<ub4>(params.Password.size()), OCI_ATTR_PASSWORD, FErr);

    std::string mode = UpperCase(TrimSpace(Option(params.Options, "ConnectMode")));
    ub4 sessionMode = mode == "CMSYSDBA" ? OCI_SYSDBA : mode == "CMSYSOPER" ? OCI_SYSOPER : OCI_DEFAULT;
    rc = FLib->SessionBegin(FSvc, FErr, FSession, OCI_CRED_RDBMS, sessionMode);
    if (rc == OCI_SUCCESS_WITH_INFO) {
        // ORA-28002 and the like: the session is open, the user is warned.
        FLogonWarning = ErrorText();
        GlobalLog().Log(llWarn, "Oracle logon: " + FLogonWarning);
    } else if (rc != OCI_SUCCESS) {
        logonError(rc);
    }
    FSessionBegun = true;
    Check(FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, FErr), "session");

    // Dates, timestamps and numbers in the program's forms whatever the client's territory.
    // Timestamps are written with a signed year (SYYYY), so that one before the common
    // era keeps its "-".
    try {
        TCursorOptions options;
        Execute("ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'"
                " NLS_TIMESTAMP_FORMAT='SYYYY-MM-DD HH24:MI:SS.FF'"
                " NLS_TIMESTAMP_TZ_FORMAT='SYYYY-MM-DD HH24:MI:SS.FFTZH:TZM'"
                " NLS_NUMERIC_CHARACTERS='.,'",
                options);
    } catch (const Exception& e) {
        fail(e.what());
    }
    SetSessionTimeZone();
    SetCallTimeout();
}

void TOracleUniProvider::SetSessionTimeZone() {
    // TIMESTAMP WITH LOCAL TIME ZONE values are shown in the session's zone: the zone of
    // this machine, named explicitly so that it does not depend on how the client guesses
    // it. A region the server does not know (ORA-01882) falls back to today's offset.
    TCursorOptions options;
    std::string zone = OracleMachineTimeZone(true);
    for (int attempt = 0; attempt < 2 && !zone.empty(); ++attempt) {
        try {
            Execute("ALTER SESSION SET TIME_ZONE='" + zone + "'", options);
            return;
        } catch (const EDBFatalReadError&) {
            throw;
        } catch (const Exception& e) {
            GlobalLog().Log(llWarn, "Oracle session time zone " + zone + ": " + e.what());
            std::string offset = OracleMachineTimeZone(false);
            if (offset == zone) return;
            zone = offset;
        }
    }
}

void TOracleUniProvider::SetCallTimeout() {
    // A round trip that never comes back (a half-open connection) must not block an
    // export or the connection test for ever. Clients before 18 have no call timeout.
    const int seconds = OracleCallTimeoutSeconds();
    if (seconds <= 0 || FLib->MajorVersion < 18) return;
    ub4 ms = static_cast<ub4>(seconds) * 1000u;
    if (FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, &ms, 0, OCI_ATTR_CALL_TIMEOUT, FErr) != OCI_SUCCESS)
        GlobalLog().Log(llWarn, "Oracle call timeout not set: " + ErrorText());
}

std::string TOracleUniProvider::ServerVersion() {
    if (!Connected()) throw Exception("Connection is not connected");
    OraText buf[1024];
    buf[0] = 0;
    Check(FLib->ServerVersion(FSvc, FErr, buf, sizeof buf, static_cast<ub1>(OCI_HTYPE_SVCCTX)), "server version");
    std::string text(reinterpret_cast<const char*>(buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::unique_ptr<TProviderCursor> TOracleUniProvider::Execute(const std::string& sql, const TCursorOptions& options) {
    if (!Connected()) throw Exception("Connection is not connected");
    auto cursor = std::make_unique<TOracleUniCursor>(this, options);
    cursor->Run(sql);
    return cursor;
}

std::vector<std::string> TOracleUniProvider::GetTables(const std::string& catalog, const std::string& schema,
                                                       const std::string& tableType) {
    std::string owner = TrimSpace(schema);
    std::string type = UpperCase(TrimSpace(tableType));
    std::string sql = "SELECT OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = " +
                      (owner.empty() ? std::string("SYS_CONTEXT('USERENV','CURRENT_SCHEMA')") : SqlLiteral(owner)) +
                      (type.empty() ? std::string(" AND OBJECT_TYPE IN ('TABLE','VIEW')") : " AND OBJECT_TYPE = " + SqlLiteral(type)) +
                      " ORDER BY OBJECT_NAME";
    TCursorOptions options;
    options.FetchRows = 200;
    auto cursor = Execute(sql, options);
    std::vector<std::string> names;
    while (cursor->Fetch()) names.emplace_back(cursor->Text(0));
    return names;
}
