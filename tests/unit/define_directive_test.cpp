#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "directives/define_directive.h"
#include "directives/split.h"
#include "symbols/macro_table.h"

namespace {

class BarredNames : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        undef_names_reset();
        clear_macros();
    }
    static bool defines(const std::string &name)
    {
        EXPECT_EQ(directive_define("define " + name + " 1"), 1) << name;
        return find_macro(name) != nullptr;
    }
};

// A barred name is compared whole, with case; names longer than a short
// string's inline room are kept and found like the short ones.
TEST_F(BarredNames, DefineLeavesExactlyTheBarredNamesAlone)
{
    const std::string long_name(100, 'L');
    for (const std::string &name : {std::string("AB"), std::string("x"), long_name})
        bar_macro_name(name);
    const struct {
        std::string name;
        bool barred;
    } cases[] = {
        {"AB", true},   {"x", true},    {long_name, true},     {"A", false},
        {"ABC", false}, {"ab", false},  {"X", false},          {"x_", false},
        {long_name + "L", false},       {long_name.substr(1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defines(c.name), !c.barred);
    }
}

TEST_F(BarredNames, BarringKeepsAnEarlierDefinitionAndCountsANameOnce)
{
    define_macro("K", "old");
    bar_macro_name("K");
    bar_macro_name("K");
    EXPECT_EQ(barred_name_count(), 1u);
    EXPECT_EQ(directive_define("define K new"), 1);
    ASSERT_NE(find_macro("K"), nullptr);
    EXPECT_EQ(find_macro("K")->replacement(), "old");
    EXPECT_EQ(directive_undef("undef K"), 1);
    EXPECT_EQ(find_macro("K"), nullptr);
}

// Thousands of names: every one stays barred while the set grows, and the
// reset forgets them all.
TEST_F(BarredNames, ManyNamesStayBarredAndResetForgetsThem)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back((i % 2 ? "long_barred_name_number_" : "B") + std::to_string(i));
    for (const std::string &name : names)
        bar_macro_name(name);
    EXPECT_EQ(barred_name_count(), names.size());
    for (const std::string &name : names)
        EXPECT_FALSE(defines(name)) << name;
    EXPECT_TRUE(defines("B5000"));
    undef_names_reset();
    EXPECT_EQ(barred_name_count(), 0u);
    for (const std::string &name : {names.front(), names.back()})
        EXPECT_TRUE(defines(name)) << name;
}

// The replacement read in place from the line is the joined words on every
// line: blanks, tabs, runs of them, no blank between a word and a quoted
// one, unclosed openers, more words than the list holds inline.
TEST(DefineReplacement, LineBytesInPlaceGiveTheJoinedWords)
{
    const struct {
        const char *line, *replacement;
    } cases[] = {
        {"define X", ""},
        {"define X 1", "1"},
        {"define X  a   b  ", "a b"},
        {"define X a b c", "a b c"},
        {"define X a\tb", "a b"},
        {"define X x<y", "x <y"},
        {"define X \"a  b\" c", "\"a  b\" c"},
        {"define X \"a\"b", "\"a\" b"},
        {"define X ( a | b )", "( a | b )"},
        {"define X a 'b", "a 'b"},
        {"define X 1 2 3 4 5 6 7 8 9 10", "1 2 3 4 5 6 7 8 9 10"},
        {"define X 1 2 3 4 5 6 7 8  9 10", "1 2 3 4 5 6 7 8 9 10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        token_list words;
        split_directive(c.line, words);
        std::string joined;
        EXPECT_EQ(replacement_text(words, joined), c.replacement);
        EXPECT_EQ(join_words(words, 2), c.replacement);
    }
    std::mt19937 random(41);
    const char alphabet[] = {' ', ' ', ' ', '\t', 'a', 'b', '"', '\'', '<', '>', '\xA4'};
    for (int n = 0; n < 20000; ++n) {
        std::string line = "define X ";
        for (std::size_t k = random() % 40; k > 0; --k)
            line += alphabet[random() % sizeof alphabet];
        token_list words;
        split_directive(line, words);
        std::string joined;
        ASSERT_EQ(replacement_text(words, joined), join_words(words, 2)) << line;
    }
}

}  // namespace
