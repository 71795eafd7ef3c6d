// The command's test for a file that looks like UTF-8: the byte order mark,
// or only well-formed UTF-8 above 0x7F with a three-byte character among
// it. Each row is bytes and the verdict; the forms just outside a valid
// sequence (overlong, surrogate, above U+10FFFF, cut short) are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "utf8_check.h"

namespace {

TEST(Utf8Check, TellsUtf8FromShiftJis)
{
    struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", false},
        {"int x;\n", false},
        {"\xEF\xBB\xBF", true},                     // the byte order mark alone
        {"\xEF\xBB\xBF\x82\xA0", true},             // ... before Shift_JIS
        {"\xEF\xBB", false},                        // cut short
        {"\xE6\x97\xA5", true},                     // 日
        {"a \xE6\x97\xA5 b \xC3\xA9 c", true},      // 日 and é among ASCII
        {"caf\xC3\xA9", false},                     // two-byte characters only
        {"\xF0\x9F\x98\x80", false},                // four bytes only
        {"\xF0\x9F\x98\x80\xE6\x97\xA5", true},
        {"\xE6\x97", false},                        // cut short by the end
        {"\xE6\x97" "a", false},                    // ... by ASCII
        {"\xE0\x80\x80", false},                    // overlong
        {"\xE0\xA0\x80", true},                     // the first three-byte character
        {"\xED\xA0\x80", false},                    // a surrogate
        {"\xED\x9F\xBF", true},
        {"\xF4\x90\x80\x80\xE6\x97\xA5", false},    // above U+10FFFF
        {"\xC0\xAF\xE6\x97\xA5", false},            // overlong two-byte form
        {"\xE6\x97\xA5\x82\xA0", false},            // Shift_JIS あ after 日
        {"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", false},  // こんにちは in Shift_JIS
        {"\x93\xFA\x96\x7B\x8C\xEA", false},        // 日本語 in Shift_JIS
        {"\xE3\x81\xB1", true},                     // a Shift_JIS pair and a half-width katakana may read as UTF-8
        {std::string("a\0\xE6\x97\xA5", 5), false}, // after the first zero byte nothing counts
        {std::string("\xE6\x97\xA5\0\x82", 5), true},
        {"12345678\xE6\x97\xA5" "12345678", true},  // around the eight-byte ASCII steps
        {"1234567\xE6\x97\xA5", true},
        {"1234567\xE6\x97", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.bytes));
        EXPECT_EQ(looks_like_utf8(c.bytes.data(), c.bytes.size()), c.utf8);
    }
}

}  // namespace
