#pragma once
// How the SQL window reads a text before running it: query or script, whether its rows
// may be counted, and which failures of an open are worth a second try.
#include <string>

// A text that starts (after blanks, in any case) with "select" or "pragma" opens as a query
// whose rows fill the grid; any other text runs as a script.
bool IsQueryText(const std::string& text);
// Counting stays off for "pragma" texts and for texts holding " pivot".
bool CountingRefused(const std::string& text);
// A message of a failed count: open once more without counting.
bool IsCountFailure(const std::string& message);
// The message after which an open is tried once more.
bool IsInvalidExpression(const std::string& message);
// The text as a log may keep it: the content of every string literal ('...', E'...' and
// dollar-quoted $tag$...$tag$) becomes "***", so a password set by a script is not logged.
// Comments and quoted names are kept as they are.
std::string MaskStringLiterals(const std::string& sql);
