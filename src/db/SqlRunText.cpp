#include "db/SqlRunText.h"

#include "base/StrUtil.h"

namespace {
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}
}  // namespace

bool IsQueryText(const std::string& text) {
    std::string t = LowerCase(Trim(text));
    return StartsWith(t, "select") || StartsWith(t, "pragma");
}

bool CountingRefused(const std::string& text) {
    std::string t = LowerCase(text);
    return StartsWith(LowerCase(Trim(text)), "pragma") || t.find(" pivot") != std::string::npos;
}

bool IsCountFailure(const std::string& message) {
    return StartsWith(message, "23") || StartsWith(message, "Cannot access field 'count(*)' as type Integer");
}

bool IsInvalidExpression(const std::string& message) {
    return Trim(message) == "Invalid expression";
}
