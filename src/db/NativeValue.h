#pragma once
#include <cstdint>
#include <string_view>

// A value in the kind the provider holds it, for callers that store numbers as
// numbers: rendering them as text only to parse them back costs a large export
// much of its time. Text views stay valid until the next Fetch.
struct TNativeValue {
    enum TKind : unsigned char { nvNull, nvInteger, nvFloat, nvText };
    TKind Kind = nvNull;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string_view Text;
};
