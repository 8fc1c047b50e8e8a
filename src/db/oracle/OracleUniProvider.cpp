#include "db/oracle/OracleUniProvider.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/Logger.h"
#include "base/Exception.h"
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
};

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
        if (FDone) return false;
        const TOciLibrary& lib = FOwner->Library();
        sword rc = lib.StmtFetch2(FStmt, FOwner->ErrorHandle(), static_cast<ub4>(FOptions.FetchRows), OCI_FETCH_NEXT, 0,
                                  OCI_DEFAULT);
        if (rc == OCI_NO_DATA) {
            FDone = true;  // the last batch may still hold rows
        } else if (rc != OCI_SUCCESS_WITH_INFO) {
            FOwner->Check(rc, "fetch");
        }
        ub4 fetched = 0;
        FOwner->Check(lib.AttrGet(FStmt, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, FOwner->ErrorHandle()),
                      "rows fetched");
        FRowsInBatch = static_cast<int>(fetched);
        FRow = 0;
        FCacheValid.assign(FFields.size(), false);
        if (FRowsInBatch == 0) {
            FDone = true;
            return false;
        }
        return true;
    }

    bool IsNull(int i) const override { return FColumns[i].Indicators[FRow] == -1; }

    std::string_view Text(int i) override {
        if (FCacheValid[i]) return FCache[i];
        FCache[i] = IsNull(i) ? std::string() : Format(i);
        FCacheValid[i] = true;
        return FCache[i];
    }

    std::string Bytes(int i) override {
        if (IsNull(i)) return {};
        const TColumn& c = FColumns[i];
        if (c.DefineType == SQLT_BLOB) return ReadLob(c);
        if (c.DefineType == SQLT_BIN || c.DefineType == SQLT_LBI)
            return std::string(reinterpret_cast<const char*>(Value(c)), c.Lengths[FRow]);
        return std::string(Text(i));
    }

private:
    const unsigned char* Value(const TColumn& c) const { return c.Buffer.data() + static_cast<size_t>(FRow) * c.Size; }

    std::string Format(int i) {
        const TColumn& c = FColumns[i];
        const unsigned char* v = Value(c);
        switch (c.DefineType) {
        case SQLT_VNU: return OraVarNumToText(v, static_cast<size_t>(c.Size));
        case SQLT_DAT: return OraDateToText(v);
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
            lib.DescriptorFree(param, OCI_DTYPE_PARAM);
            f.Name = name ? std::string(reinterpret_cast<const char*>(name), nameLen) : std::string();
            c.OciType = type;
            c.CharsetForm = form ? form : SQLCS_IMPLICIT;
            const bool national = form == SQLCS_NCHAR;
            const int chars = charUsed || national ? charSize : dataSize;
            // UTF-8 needs up to 4 bytes for a character of any server character set.
            const sb4 textBytes = std::clamp<sb4>(std::max<sb4>(dataSize, charSize) * 4, 16, 65532);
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
                c.DefineType = SQLT_CHR; c.Size = 80;
                // Local-time-zone values arrive in the session's zone, without one.
                f.DataType = type == SQLT_TIMESTAMP_TZ ? ftTimeStampOffset : ftTimeStamp;
                f.NativeType = type == SQLT_TIMESTAMP ? "TIMESTAMP" : type == SQLT_TIMESTAMP_TZ ? "TIMESTAMP WITH TIME ZONE"
                                                                                                 : "TIMESTAMP WITH LOCAL TIME ZONE";
                break;
            case SQLT_CHR:
            case SQLT_AFC:
                c.DefineType = SQLT_CHR; c.Size = textBytes; f.Size = chars;
                f.DataType = type == SQLT_AFC ? (national ? ftFixedWideChar : ftFixedChar) : (national ? ftWideString : ftString);
                f.NativeType = std::string(national ? "N" : "") + (type == SQLT_AFC ? "CHAR(" : "VARCHAR2(") + std::to_string(chars) + ")";
                break;
            case SQLT_RID:
            case SQLT_RDD:
            case 208:  // UROWID
                c.DefineType = SQLT_CHR; c.Size = 64; f.DataType = ftString; f.NativeType = "ROWID"; break;
            case SQLT_INTERVAL_YM:
            case SQLT_INTERVAL_DS:
                c.DefineType = SQLT_CHR; c.Size = 64; f.DataType = ftString;
                f.NativeType = type == SQLT_INTERVAL_YM ? "INTERVAL YEAR TO MONTH" : "INTERVAL DAY TO SECOND";
                break;
            case SQLT_LNG:
                // LONG: up to what one fetch buffer holds; longer values are cut there.
                c.DefineType = SQLT_CHR; c.Size = 65532; f.DataType = ftMemo; f.NativeType = "LONG"; break;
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
                                ", which can not be read");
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

void TOracleUniProvider::Check(sword rc, const char* what) {
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) return;
    if (rc == OCI_INVALID_HANDLE) throw Exception(std::string("Oracle ") + what + ": invalid handle");
    std::string text = ErrorText();
    if (text.empty()) text = std::string("Oracle ") + what + " failed (" + std::to_string(rc) + ")";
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

    std::string tnsAdmin = Option(params.Options, "TNSAdmin");
    if (!tnsAdmin.empty()) setenv("TNS_ADMIN", tnsAdmin.c_str(), 1);

    // The program's text is UTF-8 throughout, so the client converts to AL32UTF8 whatever
    // UseUnicode says; the option only tells how wide character columns are counted.
    FUseUnicode = OptionTrue(params.Options, "UseUnicode", true);
    const ub2 charset = OCI_AL32UTF8_ID;
    auto fail = [&](const std::string& message) {
        Disconnect();
        throw Exception(message);
    };
    if (FLib->EnvNlsCreate(&FEnv, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, charset, charset) != OCI_SUCCESS ||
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
    try {
        TCursorOptions options;
        Execute("ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'"
                " NLS_TIMESTAMP_FORMAT='YYYY-MM-DD HH24:MI:SS.FF'"
                " NLS_TIMESTAMP_TZ_FORMAT='YYYY-MM-DD HH24:MI:SS.FFTZH:TZM'"
                " NLS_NUMERIC_CHARACTERS='.,'",
                options);
    } catch (const Exception& e) {
        fail(e.what());
    }
}

std::string TOracleUniProvider::ServerVersion() {
    if (!FSessionBegun) throw Exception("Connection is not connected");
    OraText buf[1024];
    buf[0] = 0;
    Check(FLib->ServerVersion(FSvc, FErr, buf, sizeof buf, static_cast<ub1>(OCI_HTYPE_SVCCTX)), "server version");
    std::string text(reinterpret_cast<const char*>(buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::unique_ptr<TProviderCursor> TOracleUniProvider::Execute(const std::string& sql, const TCursorOptions& options) {
    if (!FSessionBegun) throw Exception("Connection is not connected");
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
