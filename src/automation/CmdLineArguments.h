#pragma once
// The one reader of the program's arguments: it turns the GNU forms ("--name=value",
// "--name value", "-q") into name=value texts, knows every name the program reads (with
// one line of help each), and warns about names it does not know. Everything that reads
// an argument afterwards goes through ArgumentValue, so every reader trims the value the
// same way and takes the first occurrence.
#include <string>
#include <vector>

struct TArgumentInfo {
    const char* Name;
    const char* Value;  // how the value is written in the help ("FILE"); "" for a switch
    const char* Help;
    const char* Group;
};

// Every argument the program knows, in the order of the help text.
const std::vector<TArgumentInfo>& KnownArguments();
bool IsKnownArgument(const std::string& name);
// The known name nearest to a mistyped one (edit distance), or "" when none is near.
std::string NearestArgument(const std::string& name);

struct TParsedArguments {
    std::vector<std::string> Pairs;     // "name=value", in the order given
    std::vector<std::string> Warnings;  // texts for "sheetmere: warning: "
    bool Help = false;
    bool Version = false;
};

// Reads the arguments (without the program name).
TParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// The trimmed value of the first "name=value" whose name (trimmed, any letter case)
// matches, or "" when there is none.
std::string ArgumentValue(const std::vector<std::string>& pairs, const std::string& name);
bool HasArgumentValue(const std::vector<std::string>& pairs, const std::string& name);

// The help text: every argument with one line each.
std::string ArgumentsHelpText();

// The database types the program can log on to, for messages.
const std::vector<std::string>& KnownDBTypes();
// The type as the program names it ("sqlite" -> "SQLite"), or "" when it is none of them.
std::string CanonicalDBType(const std::string& type);
