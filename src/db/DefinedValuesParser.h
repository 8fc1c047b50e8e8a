#pragma once
// DEFINE lines and "&&name" uses of a SQL window's text: the values the text defines for
// itself are put in place of their uses before it runs; what is still open is asked for.
#include <string>
#include <vector>

#include "db/NameValueList.h"

class TUniScript;

class TDefinedValuesParser {
public:
    explicit TDefinedValuesParser(TUniScript& script) : FScript(script) {}
    // Reads the definitions of the script's text and, when there are any, puts their values
    // in place of their uses; the text is written back to the script.
    void Parse();
    const TNameValueList& Values() const { return FValues; }
    // The placeholders the script still finds after Parse, in order (asked for by the window).
    std::vector<std::string> OpenPlaceholders() const;

    // A line cut into words the way a command line is cut into arguments.
    static std::vector<std::string> SplitWords(const std::string& line);
    // The text with every line that starts with DEFINE emptied: they are commands for this
    // window, no server knows them. Line numbers stay as they were.
    static std::string WithoutDefineLines(const std::string& text);

private:
    TUniScript& FScript;  // borrowed
    TNameValueList FValues;
};
