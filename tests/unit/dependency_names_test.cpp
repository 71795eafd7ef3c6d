// The command's reading of names for dependency files: each name with the
// word make and ninja read back as it, or none where the command refuses it.
// Which bytes are refused is found by tests/dependency_names/trial.py; these
// rows show where in a name each kind of row of the table bites.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dependency_names.h"
#include "support.h"

namespace {

TEST(DependencyNames, EscapesWhatMakeReadsAndRefusesWhatItMisreads)
{
    struct {
        std::string name;
        std::optional<std::string> word;
    } cases[] = {
        {"inc/a.h", "inc/a.h"},
        {"my a.h", "my\\ a.h"},               // blank
        {"a#1.h", "a\\#1.h"},
        {"$dir/b.h", "$$dir/b.h"},
        {"a.h ", std::nullopt},               // a blank at the end
        {"a\tb.h", std::nullopt},
        {"a\\b.h", "a\\b.h"},                 // a backslash before a letter
        {"a\\ b.h", std::nullopt},            // ... before a blank, '#', the end
        {"a\\#b.h", std::nullopt},
        {"a.h\\", std::nullopt},
        {"co:lon.h", std::nullopt},           // anywhere
        {":a.h", std::nullopt},
        {"a.h;", std::nullopt},
        {"a(b.h)", std::nullopt},             // '(' with a ')' after it
        {"a(b).h", std::nullopt},
        {"a(b.h", "a(b.h"},
        {"b)a(.h", "b)a(.h"},                 // the ')' before the '('
        {"a[b].h", std::nullopt},
        {"a]b[.h", "a]b[.h"},
        {"~/a.h", std::nullopt},              // a '~' at the start
        {"a~b.h", "a~b.h"},
        {"C:/a.h", std::nullopt},             // no drive prefix on POSIX
        {"\x83\x5E.h", std::nullopt},         // タ: second byte '^'
        {"\x83\x60.h", std::nullopt},         // チ: '`'
        {"\x83\x7C.h", std::nullopt},         // ポ: '|'
        {"\x95\x5C" "a.h", "\x95\x5C" "a.h"}, // 表 before a letter
        {"\x95\x5C", std::nullopt},           // ... at the end
        {"\x83\x5B" "a\x83\x5D.h", std::nullopt},  // ゼ before ゾ: '[' before ']'
        {"\x83\x5D" "a\x83\x5B.h", "\x83\x5D" "a\x83\x5B.h"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.name));
        std::optional<std::string> word = make_word(c.name);
        ASSERT_EQ(word.has_value(), c.word.has_value());
        if (word) {
            EXPECT_EQ(shown(*word), shown(*c.word));
        }
    }
}

}  // namespace
