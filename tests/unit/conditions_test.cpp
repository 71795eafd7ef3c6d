/*
 * Tests the evaluation of one-word conditions, the lookup of symbols and the test for decimal
 * numbers. The fixture refills the shared macro table around its tests, and their loops compare
 * the output value only where success is expected. The decimal test uses no macros, so it runs
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <climits>

#include "symbols/conditions.h"
#include "symbols/macro_table.h"

namespace {

class Conditions : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_macros();
        define_macro("TEN", "10");
        define_macro("ZERO", "0");
        define_macro("EMPTY", "");
        define_macro("OTHER", "TEN");
        define_macro("SPACED", "1 2");
        define_macro("NEG", "-1");
    }
    void TearDown() override { clear_macros(); }
};

TEST_F(Conditions, EvaluatesOneWord)
{
    // A macro is replaced once, and its body must be plain digits: TEN gives 10, but OTHER, whose
    // body is TEN, is refused. Values wrap modulo 2^32 and are read as signed, so 4294967297 gives
    // 1.
    struct {
        const char *word;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"0", true, 0},          {"00", true, 0},       {"1", true, 1},
        {"007", true, 7},        {"08", true, 8},       {"TEN", true, 10},
        {"ZERO", true, 0},       {"UNDEFINED", true, 0}, {"defined", true, 0},
        {"4294967296", true, 0}, {"4294967297", true, 1},
        {"2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX},
        {"99999999999999999999", true, static_cast<std::int32_t>(1661992959u)},
        {"EMPTY", false, 0},     {"OTHER", false, 0},   {"SPACED", false, 0},
        {"NEG", false, 0},       {"0x10", false, 0},    {"-1", false, 0},
        {"1L", false, 0},        {"(1)", false, 0},     {"!X", false, 0},
        {"defined(X)", false, 0}, {"", false, 0},       {"\xA3\xB1", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // No case expects -12345, so a success that leaves the value unwritten fails.
        std::int32_t value = -12345;
        EXPECT_EQ(eval_condition(c.word, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(Conditions, ChecksSymbols)
{
    // An empty body still counts as defined, and case matters: ten is not TEN.
    struct {
        const char *word;
        bool ok, defined;
    } cases[] = {
        {"TEN", true, true},    {"EMPTY", true, true},  {"UNDEFINED", true, false},
        {"ten", true, false},   {"1X", false, false},   {"\"TEN\"", false, false},
        {"T\xA4\xA2", false, false}, {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // Starting from the opposite answer exposes a success that never writes it.
        bool defined = !c.defined;
        EXPECT_EQ(check_symbol(c.word, defined), c.ok);
        if (c.ok) {
            EXPECT_EQ(defined, c.defined);
        }
    }
}

TEST(DecimalNumber, AsciiDigitsOnly)
{
    for (const char *yes : {"0", "123", "0000"})
        EXPECT_TRUE(is_decimal_number(yes)) << yes;
    for (const char *no : {"", "1a", " 1", "1 ", "+1", "\xB0"})
        EXPECT_FALSE(is_decimal_number(no)) << no;
}

}  // namespace
