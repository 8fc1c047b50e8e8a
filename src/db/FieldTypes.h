#pragma once
// Field kinds (named as the row writer and the dialect know them) and what a statement's
// result says of each of its fields.
#include <string>

enum TFieldType {
    ftUnknown,
    ftString, ftWideString, ftFixedChar, ftFixedWideChar, ftMemo, ftWideMemo, ftGuid,
    ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint,
    ftShortint, ftFMTBcd, ftByte, ftLongWord, ftExtended, ftSingle,
    ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset,
    ftBytes, ftVarBytes, ftBlob, ftOraBlob, ftOraClob,
};
const char* FieldTypeName(TFieldType type);
// The kinds whose values the row writer may store as numbers.
bool IsNumericFieldType(TFieldType type);

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;        // characters or bytes where known
    int Precision = 0;   // numeric precision where known
    int Scale = 0;
    std::string NativeType;  // the database's own type name ("NUMBER(10,0)", "int8", "TEXT")
    // The table column the value comes from, where the provider knows it (empty for an
    // expression): what lets a changed row be written back.
    std::string BaseSchema, BaseTable, BaseColumn;
    // The provider's own key of that table and column until ResolveOrigins names them.
    long long OriginTable = 0;
    int OriginColumn = 0;
};
