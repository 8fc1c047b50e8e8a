#pragma once
// The part of the Oracle Call Interface that the Oracle provider calls, declared from
// Oracle's published OCI reference (types, handle and attribute codes, external data
// types, return codes). Only what we use is here; the client library is loaded at run
// time, so these are the types of function pointers, not link-time declarations.
#include <cstddef>
#include <cstdint>

extern "C" {

using ub1 = std::uint8_t;
using sb1 = std::int8_t;
using ub2 = std::uint16_t;
using sb2 = std::int16_t;
using ub4 = std::uint32_t;
using sb4 = std::int32_t;
using sword = int;
using oraub8 = std::uint64_t;
using OraText = unsigned char;

// Handles and descriptors are opaque to the caller.
struct OCIEnv;
struct OCIError;
struct OCISvcCtx;
struct OCIServer;
struct OCISession;
struct OCIStmt;
struct OCIDefine;
struct OCIParam;
struct OCILobLocator;
struct OCISnapshot;

// Return codes.
constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;

// Modes.
constexpr ub4 OCI_DEFAULT = 0x00;
constexpr ub4 OCI_THREADED = 0x01;
constexpr ub4 OCI_OBJECT = 0x02;        // environment: named types (XMLType) can be described
constexpr ub4 OCI_SYSDBA = 0x02;       // OCISessionBegin
constexpr ub4 OCI_SYSOPER = 0x04;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;  // OCIStmtExecute
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_NTV_SYNTAX = 1;       // statement language
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub2 OCI_FETCH_NEXT = 0x02;
constexpr ub1 OCI_ONE_PIECE = 0;

// Handle types.
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
// Descriptor types.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// Attributes. Their numbers repeat across handle types (6 is the server of a service
// context and the scale of a column), so an attribute is always read with its handle type.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;      // parameter: maximum size in bytes
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;      // parameter: SQLT code
constexpr ub4 OCI_ATTR_NAME = 4;           // parameter: column name
constexpr ub4 OCI_ATTR_PRECISION = 5;      // parameter: sb2 (implicit describe)
constexpr ub4 OCI_ATTR_SCALE = 6;          // parameter: sb1
constexpr ub4 OCI_ATTR_IS_NULL = 7;        // parameter: ub1
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;      // parameter: name of a named type
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;    // parameter: its schema
constexpr ub4 OCI_ATTR_SERVER = 6;         // service context
constexpr ub4 OCI_ATTR_SESSION = 7;        // service context
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;      // statement: ub4
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11; // statement: ub4
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;   // statement: ub4 columns of a select list
constexpr ub4 OCI_ATTR_USERNAME = 22;      // session
constexpr ub4 OCI_ATTR_PASSWORD = 23;      // session
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;     // statement: ub2
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;  // parameter: ub1
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197; // statement: ub4 rows of the last fetch
constexpr ub4 OCI_ATTR_CHAR_USED = 285;    // parameter: ub1
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;    // parameter: ub2 length in characters
constexpr ub4 OCI_ATTR_CALL_TIMEOUT = 531; // service context: ub4 milliseconds per round trip (client 18+)

constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 SQLCS_NCHAR = 2;

// Character set ids.
constexpr ub2 OCI_AL32UTF8_ID = 873;

// External data types (SQLT codes) we describe or define.
constexpr ub2 SQLT_CHR = 1;       // VARCHAR2, NVARCHAR2
constexpr ub2 SQLT_NUM = 2;       // NUMBER, FLOAT
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;       // null-terminated text
constexpr ub2 SQLT_VNU = 6;       // NUMBER with a length byte
constexpr ub2 SQLT_LNG = 8;       // LONG
constexpr ub2 SQLT_RID = 11;      // ROWID
constexpr ub2 SQLT_DAT = 12;      // 7-byte DATE
constexpr ub2 SQLT_BFLOAT = 21;   // native float
constexpr ub2 SQLT_BDOUBLE = 22;  // native double
constexpr ub2 SQLT_BIN = 23;      // RAW
constexpr ub2 SQLT_LBI = 24;      // LONG RAW
constexpr ub2 SQLT_AFC = 96;      // CHAR, NCHAR
constexpr ub2 SQLT_IBFLOAT = 100; // BINARY_FLOAT
constexpr ub2 SQLT_IBDOUBLE = 101;// BINARY_DOUBLE
constexpr ub2 SQLT_RDD = 104;     // ROWID descriptor
constexpr ub2 SQLT_NTY = 108;     // named type: object types, XMLType
constexpr ub2 SQLT_REF = 110;
constexpr ub2 SQLT_NCO = 122;     // named collection
constexpr ub2 SQLT_CLOB = 112;    // CLOB, NCLOB
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILE = 114;
constexpr ub2 SQLT_JSON = 119;    // JSON (21c and later)
// A select-list describe gives the external codes 189/190, not the dictionary's 182/183.
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
constexpr ub2 SQLT_BOL = 252;     // BOOLEAN (23ai)
constexpr ub2 OCI_TYPECODE_UROWID = 208;  // what a describe gives for a UROWID column

// The functions, as pointer types.
using OCIEnvNlsCreate_t = sword (*)(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                                    void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                    size_t xtramemSize, void** usrmempp, ub2 charset, ub2 ncharset);
using OCIHandleAlloc_t = sword (*)(const void* parenth, void** hndlpp, ub4 type, size_t xtramemSize, void** usrmempp);
using OCIHandleFree_t = sword (*)(void* hndlp, ub4 type);
using OCIDescriptorAlloc_t = sword (*)(const void* parenth, void** descpp, ub4 type, size_t xtramemSize, void** usrmempp);
using OCIDescriptorFree_t = sword (*)(void* descp, ub4 type);
using OCIAttrGet_t = sword (*)(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                               OCIError* errhp);
using OCIAttrSet_t = sword (*)(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                               OCIError* errhp);
using OCIErrorGet_t = sword (*)(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                                ub4 type);
using OCIServerAttach_t = sword (*)(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblinkLen, ub4 mode);
using OCIServerDetach_t = sword (*)(OCIServer* srvhp, OCIError* errhp, ub4 mode);
using OCISessionBegin_t = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode);
using OCISessionEnd_t = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
using OCIServerVersion_t = sword (*)(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype);
using OCIClientVersion_t = void (*)(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate);
using OCIStmtPrepare2_t = sword (*)(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext,
                                    ub4 stmtLen, const OraText* key, ub4 keyLen, ub4 language, ub4 mode);
using OCIStmtRelease_t = sword (*)(OCIStmt* stmthp, OCIError* errhp, const OraText* key, ub4 keyLen, ub4 mode);
using OCIStmtExecute_t = sword (*)(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                                   const OCISnapshot* snapIn, OCISnapshot* snapOut, ub4 mode);
using OCIStmtFetch2_t = sword (*)(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode);
using OCIParamGet_t = sword (*)(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
using OCIDefineByPos_t = sword (*)(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                                   sb4 valueSize, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode);
using OCILobGetLength2_t = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp);
using OCILobRead2_t = sword (*)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp,
                                oraub8* charAmtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void* ctxp,
                                sb4 (*cbfp)(void*, const void*, oraub8, ub1, void**, oraub8*), ub2 csid, ub1 csfrm);
using OCIPing_t = sword (*)(OCISvcCtx* svchp, OCIError* errhp, ub4 mode);

}  // extern "C"
