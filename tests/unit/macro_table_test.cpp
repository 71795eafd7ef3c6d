#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "driver/test_switches.h"
#include "symbols/macro_table.h"

namespace {

class MacroTable : public ::testing::Test {
protected:
    void SetUp() override { clear_macros(); }
    void TearDown() override
    {
        clear_macros();
        macro_order_limit = UINT32_MAX;
    }
    static std::vector<std::string> names() { return defined_macro_names(); }
};

TEST_F(MacroTable, RedefinitionKeepsOneRecordAtTheEnd)
{
    define_macro("A", "1");
    define_macro("B", "2");
    define_macro("A", "3");
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
    ASSERT_NE(find_macro("A"), nullptr);
    EXPECT_EQ(find_macro("A")->replacement(), "3");
}

TEST_F(MacroTable, NamesMatchWholeAndWithCase)
{
    define_macro("ABC", "x");
    define_macro("a", "y");
    for (const char *absent : {"AB", "ABCD", "abc", "A", "", "ABC "})
        EXPECT_EQ(find_macro(absent), nullptr) << absent;
    EXPECT_NE(find_macro("ABC"), nullptr);
    EXPECT_NE(find_macro("a"), nullptr);
    define_macro("AB", "z");
    EXPECT_EQ(find_macro("AB")->replacement(), "z");
    EXPECT_EQ(find_macro("ABC")->replacement(), "x");
}

TEST_F(MacroTable, EmptyReplacementIsStillADefinition)
{
    define_macro("E", "");
    ASSERT_NE(find_macro("E"), nullptr);
    EXPECT_EQ(find_macro("E")->replacement(), "");
    EXPECT_EQ(find_macro("F"), nullptr);
}

TEST_F(MacroTable, UndefineRemovesOnlyThatName)
{
    define_macro("A", "1");
    define_macro("B", "2");
    define_macro("C", "3");
    undefine_macro("B");
    undefine_macro("NOPE");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(find_macro("B"), nullptr);
}

// Many removals and redefinitions keep the order of last definition, also
// when the count of definitions reaches its limit and starts again (once,
// or at almost every definition).
TEST_F(MacroTable, OrderSurvivesManyRemovals)
{
    for (std::uint32_t limit : {UINT32_MAX, 1200u, 40u}) {
        SCOPED_TRACE(limit);
        clear_macros();
        macro_order_limit = limit;
        std::vector<std::string> expected;
        for (int i = 0; i < 1000; ++i)
            define_macro("N" + std::to_string(i), std::to_string(i));
        for (int i = 0; i < 1000; i += 2)
            undefine_macro("N" + std::to_string(i));
        for (int i = 999; i >= 0; i -= 3)
            define_macro("N" + std::to_string(i), "again");
        for (int i = 1; i < 1000; i += 2)
            if (i % 3 != 0)
                expected.push_back("N" + std::to_string(i));
        for (int i = 999; i >= 0; i -= 3)
            expected.push_back("N" + std::to_string(i));
        EXPECT_EQ(names(), expected);
        for (const auto &name : expected)
            ASSERT_NE(find_macro(name), nullptr) << name;
        EXPECT_EQ(find_macro("N3")->replacement(), "again");
        EXPECT_EQ(find_macro("N1")->replacement(), "1");
    }
}

// Thousands of names defined, undefined and defined again, through the
// index's growth and compaction: every lookup agrees with a plain map, for
// the names defined, the names removed and names never defined.
TEST_F(MacroTable, LookupsAgreeWithAMapThroughGrowthAndRemovals)
{
    std::map<std::string, std::string> model;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> pick(0, 2999), action(0, 9);
    auto check_all = [&](int step) {
        for (int i = 0; i < 3000; ++i) {
            std::string name = "M" + std::to_string(i);
            auto it = model.find(name);
            const macro_def *found = find_macro(name);
            if (it == model.end())
                ASSERT_EQ(found, nullptr) << name << " at step " << step;
            else
                ASSERT_TRUE(found && found->replacement() == it->second) << name << " at step " << step;
            ASSERT_EQ(find_macro(name + "_"), nullptr) << name << "_ at step " << step;
        }
    };
    for (int step = 0; step < 30000; ++step) {
        std::string name = "M" + std::to_string(pick(random));
        if (action(random) < 4) {
            undefine_macro(name);
            model.erase(name);
        } else {
            // Every third text is too long to be held in its slot, so
            // removals and compactions move both kinds.
            std::string text = std::to_string(step);
            if (step % 3 == 0)
                text += std::string(24, '+');
            define_macro(name, text);
            model[name] = text;
        }
        if (step % 5000 == 4999)
            check_all(step);
    }
    check_all(30000);
}

// Names whose probes start at the last slots of the index wrap around to
// its first ones: they are found while the index grows beneath them, and
// after removals on either side of the wrap moved the others back.
TEST_F(MacroTable, ProbesThatWrapAroundTheIndexEnd)
{
    // Names whose hash puts them at the last slot of the first index: the
    // first ones go to its last slot or its first half again as it grows,
    // the others to the last slot of every index up to 4,096 slots.
    std::vector<std::string> at_end;
    auto add_names = [&at_end](const char *prefix, std::uint32_t mask, std::size_t count) {
        for (int i = 0; count > 0; ++i) {
            std::string name = prefix + std::to_string(i);
            if ((macro_name_hash(name) & mask) == mask) {
                at_end.push_back(name);
                --count;
            }
        }
    };
    add_names("V", 63, 8);
    add_names("W", 4095, 6);
    std::map<std::string, std::string> model;
    auto check_all = [&](const char *when) {
        for (const auto &[name, text] : model) {
            const macro_def *found = find_macro(name);
            ASSERT_TRUE(found && found->replacement() == text) << name << " " << when;
        }
    };
    for (const std::string &name : at_end) {
        define_macro(name, name + "!");
        model[name] = name + "!";
    }
    check_all("before growth");
    // Enough other names to grow the index from its first size several times.
    for (int i = 0; i < 2000; ++i) {
        std::string name = "X" + std::to_string(i);
        define_macro(name, std::to_string(i));
        model[name] = std::to_string(i);
        if (i % 97 == 0)
            check_all("while growing");
    }
    check_all("after growth");
    for (std::size_t k = 0; k < at_end.size(); k += 2) {
        undefine_macro(at_end[k]);
        model.erase(at_end[k]);
        EXPECT_EQ(find_macro(at_end[k]), nullptr);
        check_all("after a removal");
    }
}

// A cleared table keeps nothing of the run before, though it may keep the
// memory of its index: no old name is found, in a table smaller or as large.
TEST_F(MacroTable, ClearedTableKeepsNoOldName)
{
    for (int size : {5000, 20, 5000}) {
        for (int i = 0; i < 5000; ++i)
            define_macro("OLD" + std::to_string(i), "o");
        clear_macros();
        std::vector<std::string> fresh;
        for (int i = 0; i < size; ++i) {
            fresh.push_back("NEW" + std::to_string(i));
            define_macro(fresh.back(), std::to_string(i));
        }
        EXPECT_EQ(names(), fresh);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(find_macro("OLD" + std::to_string(i)), nullptr) << i << " " << size;
        ASSERT_NE(find_macro(fresh.back()), nullptr);
        EXPECT_EQ(find_macro(fresh.back())->replacement(), std::to_string(size - 1));
        clear_macros();
    }
}

// Names of every length up to three words, each differing from the others
// of its length in one byte only, wherever that byte lies: each is found
// with its own text, and no name one byte shorter or longer is.
TEST_F(MacroTable, NamesDifferingInOneByteAreTold)
{
    std::map<std::string, std::string> model;
    for (std::size_t length = 1; length <= 24; ++length)
        for (std::size_t at = 0; at < length; ++at) {
            std::string name(length, 'q');
            name[at] = 'Z';
            model[name] = std::to_string(length) + "/" + std::to_string(at);
            define_macro(name, model[name]);
        }
    for (const auto &[name, text] : model) {
        const macro_def *found = find_macro(name);
        ASSERT_TRUE(found && found->replacement() == text) << name;
        EXPECT_EQ(find_macro(name + "_"), nullptr) << name;
        EXPECT_EQ(find_macro(std::string_view(name).substr(0, name.size() - 1)) != nullptr,
                  model.count(name.substr(0, name.size() - 1)) != 0)
            << name;
    }
    for (std::size_t length = 1; length <= 24; ++length)
        EXPECT_EQ(find_macro(std::string(length, 'q')), nullptr) << length;
}

// A name and replacement that together fill a slot exactly, miss it by a
// byte, or are far too long; redefined from one kind to the other.
TEST_F(MacroTable, TextsInAndOutsideTheSlotReadBackWhole)
{
    struct row {
        std::size_t name_size, replacement_size;
    };
    const row rows[] = {{1, 0}, {1, 21}, {1, 22}, {11, 11}, {11, 12}, {22, 0}, {23, 0}, {3, 200}, {300, 5}, {10, 5000}};
    auto text_of = [](const row &r, char fill) { return std::string(r.replacement_size, fill); };
    // One name a row: its own first letter, then its length.
    auto name_of = [&rows](const row &r) { return char('A' + (&r - rows)) + std::string(r.name_size - 1, 'x'); };
    for (const row &r : rows)
        define_macro(name_of(r), text_of(r, 'a'));
    for (const row &r : rows) {
        std::string name = name_of(r);
        ASSERT_NE(find_macro(name), nullptr) << r.name_size;
        EXPECT_EQ(find_macro(name)->replacement(), text_of(r, 'a')) << r.name_size << "+" << r.replacement_size;
        EXPECT_EQ(find_macro(name)->name(), name);
        // Short becomes long and long becomes short.
        std::string other = r.name_size + r.replacement_size > 22 ? "s" : std::string(40, 'L');
        define_macro(name, other);
        ASSERT_NE(find_macro(name), nullptr);
        EXPECT_EQ(find_macro(name)->replacement(), other) << r.name_size << "+" << r.replacement_size;
    }
}

TEST(MacroNameRule, AcceptsAsciiNamesOnly)
{
    for (const char *good : {"_", "_1", "a1_b", "Z", "abcdefghijklmnopqrstuvwxyz_0123456789"})
        EXPECT_TRUE(is_valid_macro_name(good)) << good;
    // The two-byte character and the dollar sign appear both first and after a valid letter, so a
    // check of the first byte alone would not pass.
    for (const char *bad : {"", "1a", "a-b", "a.b", "a b", "\xA4\xA2", "a\xA4\xA2", "$a", "a$"})
        EXPECT_FALSE(is_valid_macro_name(bad)) << bad;
}

// Every byte, first and further: letters and '_' begin a name, digits
// only continue one, and no other byte (0x80-0xFF, '$' included) has a place.
TEST(MacroNameRule, EveryByteInEveryPlace)
{
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
        bool digit = b >= '0' && b <= '9';
        EXPECT_EQ(is_valid_macro_name(std::string(1, c)), letter) << b;
        EXPECT_EQ(is_valid_macro_name(std::string("a") + c), letter || digit) << b;
        EXPECT_EQ(is_valid_macro_name(std::string("_x") + c + "y"), letter || digit) << b;
    }
}

}  // namespace
