/*
 * Gives each field kind its display name and tells the numeric kinds apart from the rest.
 */
#include "db/FieldTypes.h"

const char* FieldTypeName(TFieldType type) {
    // Every enumerator has a case, and a value outside the enum falls through to "Unknown". Some
    // names change capitals: ftSmallint gives "SmallInt", ftLargeint "LargeInt" and ftShortint
    // "ShortInt".
    switch (type) {
    case ftUnknown: return "Unknown";
    case ftString: return "String";
    case ftWideString: return "WideString";
    case ftFixedChar: return "FixedChar";
    case ftFixedWideChar: return "FixedWideChar";
    case ftMemo: return "Memo";
    case ftWideMemo: return "WideMemo";
    case ftGuid: return "Guid";
    case ftSmallint: return "SmallInt";
    case ftInteger: return "Integer";
    case ftWord: return "Word";
    case ftBoolean: return "Boolean";
    case ftFloat: return "Float";
    case ftCurrency: return "Currency";
    case ftBCD: return "BCD";
    case ftAutoInc: return "AutoInc";
    case ftLargeint: return "LargeInt";
    case ftShortint: return "ShortInt";
    case ftFMTBcd: return "FMTBcd";
    case ftByte: return "Byte";
    case ftLongWord: return "LongWord";
    case ftExtended: return "Extended";
    case ftSingle: return "Single";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftTimeStamp: return "TimeStamp";
    case ftTimeStampOffset: return "TimeStampOffset";
    case ftBytes: return "Bytes";
    case ftVarBytes: return "VarBytes";
    case ftBlob: return "Blob";
    case ftOraBlob: return "OraBlob";
    case ftOraClob: return "OraClob";
    }
    return "Unknown";
}

bool IsNumericFieldType(TFieldType type) {
    switch (type) {
    // Boolean and the string, date and binary kinds give false; AutoInc, BCD and FMTBcd count as
    // numeric.
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftShortint: case ftFMTBcd: case ftByte: case ftLongWord:
    case ftExtended: case ftSingle:
        return true;
    default:
        return false;
    }
}
