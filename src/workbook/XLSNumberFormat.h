#pragma once
// A number as a number format shows it: the usual built-in and custom formats
// of dates, times, percents, decimals and thousands separators ("." decimal
// point, "," grouping, English month and day names). Colours, conditions,
// locale tags and padding are read and left out; a format this code does not
// understand shows the number in its general form.
#include <string>

std::string XLSFormatNumber(double value, const std::string& format, bool date1904 = false);
