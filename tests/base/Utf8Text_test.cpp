/*
 * Checks which byte sequences IsValidUtf8 accepts, including truncated ones that end
 * mid-character. It also checks that Windows1252ToUtf8 turns single high bytes into UTF-8 and
 * leaves ASCII alone.
 */
#include <gtest/gtest.h>

#include "base/Utf8Text.h"

TEST(Utf8Text, ValidityAndWindows1252) {
    struct Validity {
        const char* text;
        bool valid;
    } validity[] = {
        {"plain", true},          {"B\xC3\xBC" "cher", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"B\xFC" "cher", false},   {"\xC3", false},            {"\x80", false},        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},   {"\xED\xA0\x80", false},    {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},
    };
    for (const auto& c : validity) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    // Per the expected text, 0x81 becomes U+0081, while 0x80, 0x93 and 0x94 map to other code
    // points.
    EXPECT_EQ(Windows1252ToUtf8("B\xFC" "cher \x80 \x93x\x94 \x81 \xFF"),
              "B\u00fccher \u20ac \u201cx\u201d \u0081 \u00ff");
    EXPECT_EQ(Windows1252ToUtf8("plain"), "plain");
}
