#pragma once
// Recognising date and time texts of sample rows: an ordered table of formats, each
// with a regular expression; the first that matches names the format.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/RttiUtil.h"

class TTableStruct;

class TDateFormatDetector {
public:
    TDateFormatDetector();
    ~TDateFormatDetector();
    TDateFormatDetector(const TDateFormatDetector&) = delete;
    TDateFormatDetector& operator=(const TDateFormatDetector&) = delete;

    // "Cannot Detect" when no format matches.
    std::string Detect(const std::string& value) const;
    // (regular expression, format name) in table order.
    const std::vector<std::pair<std::string, std::string>>& Formats() const;
    // Trim, upper case, one pair of enclosing double quotes, then of single quotes.
    static std::string CleanValue(const std::string& value);

private:
    struct TCompiled;
    const TCompiled* FShared = nullptr;  // the table, compiled once for the process
};

class TDateFormatParser : public TObject {
public:
    TDateFormatParser();
    ~TDateFormatParser() override;

    std::string Detect(const std::string& value) const { return FDetector.Detect(value); }
    // "Auto Detect" followed by every format name in table order.
    const std::vector<std::string>& FormatList() const { return FFormatList; }
    // The display form of a format is its name.
    static std::string DisplayFormat(const std::string& format) { return format; }

    // The format of the last non-empty value of column c, or "CANNOT DETECT".
    std::string ProposeColumnFormat(const std::vector<std::vector<std::string>>& sampleRows, int column) const;
    // What the column map page shows for a proposal: empty for "CANNOT DETECT",
    // Excel numbers and "yyyymm".
    static std::string ShownFormat(const std::string& proposal);
    // Every non-empty value other than "N/A" is a number written with a "." decimal point.
    static bool IsNumericColumn(const std::vector<std::vector<std::string>>& sampleRows, int column);
    static bool IsFloatText(const std::string& text);

private:
    TDateFormatDetector FDetector;
    std::vector<std::string> FFormatList;
};

// Per database type (created by name for the table structure of a source).
class TOracleDateFormatParser : public TDateFormatParser {};
class TPostgresDateFormatParser : public TDateFormatParser {};
class TSqliteDateFormatParser : public TDateFormatParser {};

// The date-format matcher of the spreadsheet destination.
class TFileDateFormatMatcher {
public:
    explicit TFileDateFormatMatcher(TTableStruct* exportStruct);
    bool IsMatching() const { return true; }
    bool IsColumnMatching(const std::string& column) const { return true; }
    std::string ProposeFormat(const std::vector<std::vector<std::string>>& sampleRows, int column) const;
    TTableStruct* TableStruct() const { return FTableStruct; }

private:
    TTableStruct* FTableStruct;
    TDateFormatParser FParser;
};
