#pragma once
// Values of PostgreSQL's binary result format, for the column types an export reads in
// that format. Each text is the one the server writes for the same value in the
// session's settings (DateStyle=ISO, extra_float_digits=1, bytea_output=hex), so a
// cursor reads the same texts whichever format a batch came in. The server is spared
// its number and date output, the client the parsing of numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pgbinary {

// Room enough for any text below.
constexpr std::size_t kTextSize = 48;

// Column types whose binary values are decoded here. A cursor with any other column
// type reads text.
bool Decodable(unsigned oid);

// Big-endian integers as the protocol sends them.
inline std::int16_t Int16(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((b[0] << 8) | b[1]));
}
inline std::int32_t Int32(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                     (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
}
inline std::int64_t Int64(const char* p) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(Int32(p))) << 32) |
                                     static_cast<std::uint32_t>(Int32(p + 4)));
}
double Float64(const char* p);

// date: days since 2000-01-01 -> "YYYY-MM-DD" (" BC", "infinity", "-infinity").
std::size_t DateText(std::int32_t days, char* out);
// timestamp: microseconds since 2000-01-01 00:00 -> "YYYY-MM-DD HH:MM:SS[.ffffff]".
std::size_t TimestampText(std::int64_t micros, char* out);
// time: microseconds since midnight -> "HH:MM:SS[.ffffff]".
std::size_t TimeText(std::int64_t micros, char* out);
// uuid: 16 bytes -> "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
std::size_t UuidText(const char* bytes, char* out);
// numeric: digit count, weight, sign and display scale, then base-10000 digits ->
// "-123.4500" with every digit of the scale, "NaN", "Infinity", "-Infinity".
void NumericText(const char* value, std::size_t size, std::string& out);

}  // namespace pgbinary
