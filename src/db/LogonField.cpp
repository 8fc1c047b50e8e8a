/*
 * Builds the check closures of logon fields and answers two questions about a field list: whether
 * a field is shown for the current values, and the order the form checks fields in.
 */
#include "db/LogonField.h"

#include <algorithm>

#include "base/StrUtil.h"

TLogonCheck RequireValue(std::string message, bool trim) {
    return [message = std::move(message), trim](const std::string& value) {
        // With trim on, "  " counts as empty and yields message; an empty string means the value
        // passes.
        return (trim ? TrimSpace(value) : value).empty() ? message : std::string();
    };
}

bool LogonFieldShown(const TLogonField& field, const std::function<std::string(const std::string&)>& value) {
    if (field.ShownWith.empty()) return true;
    const std::string v = value(field.ShownWith);
    // The controlling value is matched without case; an empty ShownFor hides the field whenever
    // ShownWith is set.
    return std::any_of(field.ShownFor.begin(), field.ShownFor.end(), [&](const std::string& s) { return SameText(s, v); });
}

std::vector<const TLogonField*> LogonFieldsInCheckOrder(const std::vector<TLogonField>& fields) {
    std::vector<const TLogonField*> order;
    // The pointers point into fields, so the result is usable only while that vector stays
    // unchanged.
    for (const auto& f : fields) order.push_back(&f);
    std::stable_sort(order.begin(), order.end(),
                     [](const TLogonField* a, const TLogonField* b) { return a->CheckStep < b->CheckStep; });
    return order;
}
