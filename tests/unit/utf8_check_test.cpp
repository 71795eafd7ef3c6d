// The command's test for a file that looks like UTF-8: only well-formed
// UTF-8 above 0x7F with a three-byte character among it, or the byte order
// mark, then well-formed UTF-8 or not. Each row is bytes and the verdict;
// the forms just outside a valid sequence (overlong, surrogate, above
// U+10FFFF, cut short) are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "utf8_check.h"

namespace {

TEST(Utf8Check, TellsUtf8FromShiftJis)
{
    using v = utf8_verdict;
    struct {
        std::string bytes;
        utf8_verdict verdict;
    } cases[] = {
        {"", v::shift_jis},
        {"int x;\n", v::shift_jis},
        {"\xEF\xBB\xBF", v::utf8_after_mark},                  // the byte order mark alone
        {"\xEF\xBB\xBF" "int x;\n", v::utf8_after_mark},       // ... before ASCII
        {"\xEF\xBB\xBF\xE6\x97\xA5", v::utf8_after_mark},      // ... before 日
        {"\xEF\xBB\xBF" "caf\xC3\xA9", v::utf8_after_mark},    // ... before two-byte characters only
        {"\xEF\xBB\xBF\x82\xA0", v::other_after_mark},         // ... before Shift_JIS
        {"\xEF\xBB\xBF\xE6\x97", v::other_after_mark},         // ... before a cut sequence
        {std::string("\xEF\xBB\xBF" "a\0\x82\xA0", 7), v::utf8_after_mark},  // nothing counts after a zero byte
        {"a\xEF\xBB\xBF", v::utf8},                            // not at the start: U+FEFF
        {"\xEF\xBB", v::shift_jis},                            // cut short
        {"\xE6\x97\xA5", v::utf8},                             // 日
        {"a \xE6\x97\xA5 b \xC3\xA9 c", v::utf8},              // 日 and é among ASCII
        {"caf\xC3\xA9", v::shift_jis},                         // two-byte characters only
        {"\xF0\x9F\x98\x80", v::shift_jis},                    // four bytes only
        {"\xF0\x9F\x98\x80\xE6\x97\xA5", v::utf8},
        {"\xE6\x97", v::shift_jis},                            // cut short by the end
        {"\xE6\x97" "a", v::shift_jis},                        // ... by ASCII
        {"\xE0\x80\x80", v::shift_jis},                        // overlong
        {"\xE0\xA0\x80", v::utf8},                             // the first three-byte character
        {"\xED\xA0\x80", v::shift_jis},                        // a surrogate
        {"\xED\x9F\xBF", v::utf8},
        {"\xF4\x90\x80\x80\xE6\x97\xA5", v::shift_jis},        // above U+10FFFF
        {"\xC0\xAF\xE6\x97\xA5", v::shift_jis},                // overlong two-byte form
        {"\xE6\x97\xA5\x82\xA0", v::shift_jis},                // Shift_JIS あ after 日
        {"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", v::shift_jis},  // こんにちは in Shift_JIS
        {"\x93\xFA\x96\x7B\x8C\xEA", v::shift_jis},            // 日本語 in Shift_JIS
        {"\xE3\x81\xB1", v::utf8},                             // a Shift_JIS pair and a half-width katakana may read as UTF-8
        {std::string("a\0\xE6\x97\xA5", 5), v::shift_jis},     // after the first zero byte nothing counts
        {std::string("\xE6\x97\xA5\0\x82", 5), v::utf8},
        {"12345678\xE6\x97\xA5" "12345678", v::utf8},          // around the eight-byte ASCII steps
        {"1234567\xE6\x97\xA5", v::utf8},
        {"1234567\xE6\x97", v::shift_jis},
        {"\xEF\xBB\xBF" "12345678\x82\xA0" "12345678", v::other_after_mark},
        {std::string(32, 'a') + "\xE6\x97\xA5", v::utf8},  // around the 32-byte steps
        {std::string(31, 'a') + "\xE6\x97\xA5" + std::string(40, 'b'), v::utf8},
        {std::string(33, 'a') + "\xE6\x97\xA5" + std::string(31, 'b') + "\x82\xA0", v::shift_jis},
        {std::string(64, 'a') + "\xE6\x97", v::shift_jis},
        {"\xEF\xBB\xBF" + std::string(29, 'a') + "\x82\xA0", v::other_after_mark},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.bytes));
        EXPECT_EQ(static_cast<int>(judge_utf8(c.bytes.data(), c.bytes.size())), static_cast<int>(c.verdict));
    }
}

}  // namespace
