/*
 * Checks how a directive line is cut into words and how its leading keyword is found. The table
 * tests run each line through the function under test and compare the result with the expected
 * one. Word lists are compared as text built by joined, so a failure prints both sides readably.
 */
#include <gtest/gtest.h>

#include "directives/split.h"
#include "support.h"

namespace {

// Brackets make word boundaries part of the comparison: {"a b"} gives [a b], but {"a", "b"} gives
// [a][b].
std::string joined(const token_list &words)
{
    std::string out;
    for (const auto &w : words)
        out += "[" + shown(w) + "]";
    return out;
}

TEST(SplitDirective, CutsLinesIntoWords)
{
    // A double quote ends the word before it even without a blank, so a"b"c gives three words.
    struct {
        const char *line;
        token_list words;
    } cases[] = {
        {"define   X   1", {"define", "X", "1"}},
        {"include \"a b.h\"", {"include", "\"a b.h\""}},
        {"include <sys/a b.h>", {"include", "<sys/a b.h>"}},
        {"define S \"abc", {"define", "S", "\"abc"}},
        {"define C x<y", {"define", "C", "x", "<y"}},
        {"define G x > y", {"define", "G", "x", ">", "y"}},
        {"define Q 'a b'", {"define", "Q", "'a b'"}},
        {"define X '", {"define", "X", "'"}},
        {"", {}},
        {" \t\v\f\r ", {}},
        {"a\"b\"c", {"a", "\"b\"", "c"}},
        {"x \"it's\" <\"q\">", {"x", "\"it's\"", "<\"q\">"}},
        {"x \"a\\\"b\"", {"x", "\"a\\\"", "b", "\""}},     // no escapes
        {"define K \xA4\xA2 \xB0\xA1", {"define", "K", "\xA4\xA2", "\xB0\xA1"}},
        {" \tdefine\tX ", {"define", "X"}},
        {"define U \"a  \x20", {"define", "U", "\"a   "}},   // unclosed keeps trailing blanks
        {"define L a b c d e f", {"define", "L", "a", "b", "c", "d", "e", "f"}},
        {"define L a b c d e f g h", {"define", "L", "a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.line));
        // Fresh for each case, since split_directive adds to what the list already holds.
        token_list words;
        split_directive(c.line, words);
        EXPECT_EQ(joined(words), joined(c.words));
    }
}

TEST(SplitDirective, AppendsToTheList)
{
    token_list words{"kept"};
    split_directive("a b", words);
    EXPECT_EQ(joined(words), "[kept][a][b]");
    // Seven more words on top of three make ten, so the last index is 9.
    split_directive("c d e f g h i", words);
    EXPECT_EQ(words.size(), 10u);
    EXPECT_EQ(words[0], "kept");
    EXPECT_EQ(words[9], "i");
    EXPECT_EQ(joined(words), "[kept][a][b][c][d][e][f][g][h][i]");
}

TEST(DirectiveKeyword, IsTheRunUpToWhitespace)
{
    // Unlike split_directive, the keyword does not stop at a quote or <, so include<a.h> comes
    // back whole.
    struct {
        const char *line, *keyword;
    } cases[] = {
        {"  define X", "define"},
        {"include<a.h>", "include<a.h>"},
        {"include\"a.h\"", "include\"a.h\""},
        {"", ""},
        {"   ", ""},
        {"\tIF 1", "IF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get_directive_keyword(c.line), c.keyword) << c.line;
}

}  // namespace
