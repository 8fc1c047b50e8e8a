#pragma once
// Date and time texts as date cells: the serial a spreadsheet keeps (days from 1899-12-30,
// the time as the fraction) and the shape that picks the number format shown.
#include <string>
#include <string_view>

enum class TDateShape : unsigned char { Date, Time, DateTime, DateTimeFraction, TimeFraction };

// The number format shown for a shape ("yyyy-mm-dd", "hh:mm:ss", "yyyy-mm-dd hh:mm:ss",
// "yyyy-mm-dd hh:mm:ss.000", "hh:mm:ss.000").
const char* DateShapeFormat(TDateShape shape);

// A value in the access layer's forms ("yyyy-mm-dd[ hh:mm:ss[.f]][zone]", "hh:mm:ss[.f]"):
// false when it is none of them, names no real day, or lies before 1 March 1900 or after
// 9999 (a spreadsheet shows no such date, and its day numbers before March 1900 are off by
// one). A zone is dropped: the serial is the wall-clock time as written.
bool DateCellOfText(std::string_view text, double& serial, TDateShape& shape);

// The same for a text in a column map's date format ("dd.mm.yyyy", "yyyy-mm-dd hh24:mi:ss",
// "mon dd, yyyy hh:miAM", ...: yyyy yy mm mon dd hh24 hh mi ss f..., AM/PM; TZR, Z and UTC
// take an optional zone, which is dropped). Letter case is ignored; false when the text does
// not fill the format exactly or the format has parts not listed.
bool DateCellOfFormattedText(std::string_view format, std::string_view text, double& serial, TDateShape& shape);
