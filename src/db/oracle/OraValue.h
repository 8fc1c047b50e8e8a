#pragma once
// Text forms of Oracle's external data formats, free of any locale: what the Oracle
// provider fetches as raw bytes is turned into the value texts the program writes.
#include <cstddef>
#include <string>
#include <string_view>

// Oracle's internal NUMBER form (exponent byte followed by base-100 digits, as defined
// with SQLT_NUM, without a length byte) as exact decimal text: every digit kept, "." as
// the decimal point, a leading "0" before it, no exponent ("-0.5", "123.45", "0").
// Infinities give "Infinity" and "-Infinity". Raises Exception on bytes that are no NUMBER.
std::string OraNumberToText(const unsigned char* bytes, std::size_t length);
// The same for the VARNUM form (SQLT_VNU): a length byte, then the NUMBER bytes.
std::string OraVarNumToText(const unsigned char* bytes, std::size_t bufferSize);

// The 7-byte DATE form (century and year in excess-100, month, day, hour+1, minute+1,
// second+1) as "yyyy-mm-dd hh:mm:ss". Years before the common era get a "-" sign
// (bytes 53,88,1,1,1,1,1 are "-4712-01-01 00:00:00").
std::string OraDateToText(const unsigned char* bytes);

// BINARY_FLOAT / BINARY_DOUBLE: the shortest digits that read back as the same value,
// fixed notation for decimal exponents -4..14, else "d.ddde+XX" ("0.1", "100", "1e-05",
// "1e+15"); "NaN", "Infinity", "-Infinity".
std::string BinaryFloatText(float value);
std::string BinaryDoubleText(double value);

// Bytes as upper-case hexadecimal (RAW and BLOB values).
std::string HexText(const void* data, std::size_t size);

// A timestamp text "yyyy-mm-dd hh:mm:ss.fffffffff[+hh:mm]" with the trailing zeros of its
// fraction removed (the "." too when nothing is left) and a zone of whole hours written
// "+hh": "2024-01-02 03:04:05.250000+01:00" gives "2024-01-02 03:04:05.25+01". A signed
// year keeps its "-" and loses the blank that stands for "+" (" 2024-..." gives "2024-...").
std::string TrimTimestampFraction(std::string_view text);
