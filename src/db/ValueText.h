#pragma once
// Text forms of values shared by the providers (see docs/values.md). They write into
// caller buffers so that reading a row costs no allocation per value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Room enough for any text FormatDouble or FormatInt64 writes.
constexpr std::size_t kNumberTextSize = 32;

// Shortest digits that read back as the same double; fixed notation when the decimal
// exponent is in [-4, 15), otherwise d.ddde+XX ("NaN", "Infinity", "-Infinity").
std::size_t FormatDouble(double value, char* buffer);
std::size_t FormatInt64(std::int64_t value, char* buffer);
// Upper-case hexadecimal, two digits per byte, no separator; replaces out's content.
void BytesToHex(const unsigned char* data, std::size_t size, std::string& out);
// Bytes of a hexadecimal text (either case); false when it is not one.
bool HexToBytes(const char* text, std::size_t size, std::string& out);
// A date, date-time or time text in the forms above ("yyyy-mm-dd[ hh:mm:ss[.f]][zone]",
// "T" also as separator, or "hh:mm:ss[.f]") as a day number counted from 1899-12-30 with
// the time as the fraction (the serial date of spreadsheets). A zone is ignored: the
// value is the wall-clock time as written. False when the text is not one of the forms.
bool ParseDateTimeText(std::string_view text, double& serial);
