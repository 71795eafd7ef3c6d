#include <gtest/gtest.h>

#include <random>
#include <string>

#include "source/conversion.h"
#include "support.h"

namespace {

struct conversion_case {
    const char *sjis;
    const char *euc;
};

// Pairs that convert into each other in both directions.
const conversion_case both_ways[] = {
    {"abc", "abc"},
    {"\x88\x9F", "\xB0\xA1"},            // kanji
    {"\x82\xA0", "\xA4\xA2"},            // hiragana
    {"\x95\x5C", "\xC9\xBD"},            // second byte is a backslash
    {"\x83\x40", "\xA5\xA1"},            // katakana, second byte 0x40
    {"\xEA\xA4", "\xF4\xA6"},            // last row of JIS X 0208
    {"\xB1", "\x8E\xB1"},                // half-width katakana
    {"\xA1\xDF", "\x8E\xA1\x8E\xDF"},
    {"\xF0\x40", "\x8F\xA1\xA1"},        // user-defined area
    {"\xF0\x9F", "\x8F\xA2\xA1"},
    {"\xFB\xFC", "\x8F\xB8\xFE"},        // IBM extension kanji
    {"\xFC\xFC", "\x8F\xBA\xFE"},
    {"\x80\x41", "\x8E\x80\x41"},        // bytes that form no character
    {"\xA0", "\x8E\xA0"},
    {"\xFD\xFE\xFF", "\x8E\xFD\x8E\xFE\x8E\xFF"},
    {"\x82", "\x8E\x82"},                // lead byte last
    {"\x82\n", "\x8E\x82\n"},            // lead byte before a line feed
    {"\x82 \x7F", "\x8E\x82 \x7F"},
    {"\x82\x7F", "\x8E\x82\x7F"},        // 0x7F is no trail byte
};

TEST(Conversion, ConvertsTableBothWays)
{
    for (const auto &c : both_ways) {
        SCOPED_TRACE(shown(c.sjis));
        EXPECT_EQ(shown(sjis_to_euc(c.sjis)), shown(c.euc));
        EXPECT_EQ(shown(euc_to_sjis(c.euc)), shown(c.sjis));
    }
}

TEST(Conversion, StopsAtFirstZeroByte)
{
    EXPECT_EQ(sjis_to_euc(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(euc_to_sjis(std::string("ab\0cd", 5)), "ab");
}

// Internal text cut short at its end never reads past it.
TEST(Conversion, OutputOfSequencesCutByTheEnd)
{
    const conversion_case cut[] = {
        {"a", "a\x8E"},              // escape with nothing after it
        {"a", "a\x8F"},              // three-byte form cut after one byte
        {"a", "a\x8F\xA1"},          // ... and after two
        {"\x88\x7E", "\xB0"},        // two-byte form made with the zero byte (even row)
        {"\x89\x1F", "\xB1"},        // odd row
        {"", "\x8F\xC0\xA1"},        // JIS X 0212: no Shift_JIS form
    };
    for (const auto &c : cut) {
        SCOPED_TRACE(shown(c.euc));
        EXPECT_EQ(shown(euc_to_sjis(c.euc)), shown(c.sjis));
    }
}

// Every byte string comes back as it went in, and no byte >= 0x80 turns into ASCII.
void expect_lossless(const std::string &sjis)
{
    std::string euc = sjis_to_euc(sjis);
    ASSERT_EQ(shown(euc_to_sjis(euc)), shown(sjis));
    std::string ascii_in, ascii_out;
    for (char c : sjis)
        if (static_cast<unsigned char>(c) < 0x80)
            ascii_in += c;
    for (char c : euc)
        if (static_cast<unsigned char>(c) < 0x80)
            ascii_out += c;
    // Only ASCII bytes of the input (those not taken as a trail byte) are ASCII in the output.
    std::size_t at = 0;
    for (char c : ascii_out) {
        at = ascii_in.find(c, at);
        ASSERT_NE(at, std::string::npos) << shown(sjis);
        ++at;
    }
}

TEST(Conversion, RoundTripIsLosslessForEveryTwoBytePair)
{
    for (int first = 1; first < 256; ++first)
        for (int second = 1; second < 256; ++second) {
            std::string pair{static_cast<char>(first), static_cast<char>(second)};
            expect_lossless(pair);
            expect_lossless(pair + "\n");
            expect_lossless("\x81" + pair);
        }
}

TEST(Conversion, RoundTripIsLosslessForRandomStrings)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> byte(1, 255), length(1, 12);
    for (int n = 0; n < 200000; ++n) {
        std::string s;
        for (int i = length(random); i > 0; --i)
            s += static_cast<char>(byte(random));
        expect_lossless(s);
    }
}

TEST(Conversion, NoHighByteBecomesAscii)
{
    for (int first = 0x80; first < 256; ++first)
        for (int second = 0x80; second < 256; ++second) {
            std::string euc = sjis_to_euc(std::string{static_cast<char>(first), static_cast<char>(second)});
            for (char c : euc)
                ASSERT_GE(static_cast<unsigned char>(c), 0x80) << std::hex << first << " " << second;
        }
}

}  // namespace
