#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/test_switches.h"
#include "source/conversion.h"
#include "source/conversion_blocks.h"
#include "source/internal_form.h"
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

// The internal form by the character rules, one character at a time.
std::string by_character_rules(const std::string &sjis)
{
    auto lead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    auto trail = [](int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    std::string out;
    for (std::size_t i = 0; i < sjis.size() && sjis[i] != '\0';) {
        int s1 = static_cast<unsigned char>(sjis[i]);
        int s2 = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[i + 1]) : 0;
        if (lead(s1) && trail(s2)) {
            int row = 2 * (s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) + 1 + (s2 >= 0x9F);
            int cell = s2 >= 0x9F ? s2 - 0x9E : s2 <= 0x7E ? s2 - 0x3F : s2 - 0x40;
            if (row > 94)
                out += '\x8F';
            out += static_cast<char>((row > 94 ? row - 94 : row) + 0xA0);
            out += static_cast<char>(cell + 0xA0);
            i += 2;
        } else {
            if (s1 >= 0x80)
                out += '\x8E';
            out += static_cast<char>(s1);
            ++i;
        }
    }
    return out;
}

// Row r and cell c of JIS (rows 1-94 of JIS X 0208 and 95-120 of the
// three-byte forms) as their Shift_JIS pair, modulo 256 for any other r and c.
std::string jis_pair(int r, int c)
{
    int lead = (r + 1 + 256) / 2 - 128 + (r <= 62 ? 0x80 : 0xC0);
    int trail = r % 2 != 0 ? c + (c <= 63 ? 0x3F : 0x40) : c + 0x9E;
    return {static_cast<char>(lead & 0xFF), static_cast<char>(trail & 0xFF)};
}

// Internal text back to Shift_JIS by the character rules, one character at a
// time, up to its first zero byte: an escape gives the byte after it, a
// three-byte form of rows 95-120 its pair (one of JIS X 0212 nothing), and
// any other high byte is a row byte whose cell is the byte after it (zero
// at the end); forms cut short by the end give nothing.
std::string sjis_by_character_rules(const std::string &euc)
{
    const std::string text = euc.substr(0, euc.find('\0'));
    auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        int c = at(i);
        std::size_t have = std::min<std::size_t>(c < 0x80 ? 1 : c == 0x8F ? 3 : 2, text.size() - i);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c == 0x8E && have == 2)
            out += text[i + 1];
        else if (c == 0x8F && have == 3 && at(i + 1) >= 0xA1 && at(i + 1) <= 0xBA && at(i + 2) >= 0xA1)
            out += at(i + 2) <= 0xFE ? jis_pair(94 + at(i + 1) - 0xA0, at(i + 2) - 0xA0) : "";
        else if (c != 0x8E && c != 0x8F)
            out += jis_pair((c & 0x7F) - 0x20, (at(i + 1) & 0x7F) - 0x20);
        i += have;
    }
    return out;
}

// Long texts, so that runs of ASCII and of two-byte characters are long too.
TEST(Conversion, LongTextsFollowTheCharacterRules)
{
    byte_source random(4242);
    const std::string kinds[] = {"\x88\x9F", "\x82\xA0", "\x95\x5C", "\x9F\xFC", "\xE0\x40", "\xEF\x80",
                                 "\xF0\x9F", "\xFC\xFC", "\xB1", "\x82", "\x80", "\xFF", "\r\n", "#", "\x1A",
                                 "abcdefgh", "x", "\x81\x7E", "\x81\x7F", "\x81\x9E"};
    for (int n = 0; n < 300; ++n) {
        // Mostly one kind at a time, with others between.
        std::string text;
        std::size_t main = random.next() % (sizeof kinds / sizeof kinds[0]);
        while (text.size() < static_cast<std::size_t>(200 + n * 10)) {
            unsigned r = random.next();
            text += kinds[r % 4 ? main : r / 4 % (sizeof kinds / sizeof kinds[0])];
        }
        ASSERT_EQ(shown(sjis_to_euc(text)), shown(by_character_rules(text))) << n;
    }
    std::string every_byte = random.bytes(100000, 1);
    EXPECT_EQ(shown(sjis_to_euc(every_byte)), shown(by_character_rules(every_byte)));
}

// Every pair and every byte in runs long enough for the conversion's vectors.
TEST(Conversion, EveryPairInLongRunsFollowsTheCharacterRules)
{
    for (int first = 1; first < 256; ++first) {
        std::string run(21, static_cast<char>(first));
        ASSERT_EQ(shown(sjis_to_euc(run)), shown(by_character_rules(run))) << std::hex << first;
        for (int second = 1; second < 256; ++second) {
            std::string pair{static_cast<char>(first), static_cast<char>(second)};
            std::string text;
            for (int i = 0; i < 9; ++i)
                text += pair;
            for (const std::string &t : {text, "\x88\x9F" + text, "a" + text + "\xB1"})
                ASSERT_EQ(shown(sjis_to_euc(t)), shown(by_character_rules(t))) << std::hex << first << " " << second;
        }
    }
}

// Text as Japanese text mixes it: short runs of every kind of character one
// after another, with the bytes that end a block of the conversion (zero,
// CR, 0x1A, stop bytes, three-byte forms, leads without a trail) among them.
std::string mixed_sjis(byte_source &random, std::size_t length)
{
    static const char *const picks[] = {"a", "ab", "xyz", " ", ", ", "\n", "\r\n", "\r", "#", "/", "\\",
                                        "\x82\xA0", "\x88\x9F", "\x95\x5C", "\x83\x40", "\x81\x81", "\xE0\xFC",
                                        "\xEF\x9F", "\x9F\x7E", "\xB1", "\xDF", "\xA1", "\x80", "\xA0", "\xFD",
                                        "\xFF", "\xF0\x40", "\xFC\xFC", "\x82\x7F", "\x82\n", "\x82", "\x1A"};
    std::string text;
    while (text.size() < length) {
        unsigned r = random.next();
        if (r % 50 == 0)
            text += '\0';
        else if (r % 7 == 0)  // a random pair, any trail
            text += {static_cast<char>(0x81 + r / 7 % 0x1F), static_cast<char>(0x40 + r / 256 % 0xBD)};
        else
            text += picks[r / 8 % (sizeof picks / sizeof picks[0])];
    }
    return text;
}

// Runs sjis_to_euc_step over the whole text in steps of random room, as the
// scanner's input hook does, and returns what they wrote.
std::string converted_in_steps(const std::string &text, byte_source &random, bool text_mode, stop_bytes stops)
{
    std::string out;
    std::size_t at = 0;
    for (;;) {
        char room[80];
        std::size_t space = 3 + random.next() % 70;
        sjis_step step = sjis_to_euc_step(text.c_str() + at, text.size() - at, room, space, text_mode, stops);
        out.append(room, step.written);
        at += step.taken;
        if (step.taken == 0) {
            if (at == text.size() || sjis_text_ended(text.c_str() + at, text_mode))
                return out;
            std::size_t taken = sjis_to_euc_char(text.c_str() + at, room, text_mode).taken;
            out += '|';  // where a step stopped before a stop byte
            out.append(text, at, taken);
            at += taken;
        }
    }
}

// The block codes that run here, none first: with none the conversions go
// a character at a time.
std::vector<conversion_blocks::block_code> block_codes_here()
{
    using conversion_blocks::block_code;
    std::vector<block_code> codes{block_code::none, block_code::vector16};
    if (conversion_blocks::avx2_runs_here())
        codes.push_back(block_code::avx2);
    return codes;
}

const char *block_code_name(conversion_blocks::block_code code)
{
    switch (code) {
    case conversion_blocks::block_code::none: return "no blocks";
    case conversion_blocks::block_code::vector16: return "16-byte vectors";
    case conversion_blocks::block_code::avx2: return "AVX2 blocks";
    }
    return "?";
}

// Mixed text converts to the same bytes whether it is taken a character at
// a time, by runs of one kind of character sixteen bytes at a time or in
// blocks of 32 bytes whatever its mix, in both directions.
TEST(Conversion, MixedTextGivesTheSameBytesWithAndWithoutBlocks)
{
    const conversion_blocks::block_code processor_blocks = conversion_blocks::chosen;
    const std::vector<conversion_blocks::block_code> codes = block_codes_here();
    const std::size_t ways = codes.size();
    ASSERT_GE(ways, 2u);
    const stop_bytes sets[] = {stop_bytes(), stop_bytes('#'), stop_bytes('\n', '/', '\\')};
    for (int n = 0; n < 3000; ++n) {
        byte_source text_random(static_cast<unsigned long long>(n) + 1);
        std::string text = mixed_sjis(text_random, 16 + static_cast<std::size_t>(n % 300));
        SCOPED_TRACE(shown(text));
        bool text_mode = n % 2;
        stop_bytes stops = sets[n % 3];
        std::vector<std::string> in(ways), whole(ways), out(ways), raw_out(ways), plain(ways);
        for (std::size_t way = 0; way < ways; ++way) {
            conversion_blocks::chosen = codes[way];
            byte_source rooms(static_cast<unsigned long long>(n));
            in[way] = converted_in_steps(text, rooms, text_mode, stops);
            whole[way] = sjis_to_euc(text);
            plain[way] = euc_to_sjis(whole[way]);
            // The mixed bytes taken as internal text: zero bytes, high bytes
            // before ASCII and cut forms between pairs.
            output_encoder raw_encoder;
            std::string raw_buffer(2 * text.size() + 2, '\0');
            std::size_t raw_read = 0;
            raw_buffer.resize(raw_encoder.encode(text.data(), text.size(), true, &raw_buffer[0], raw_buffer.size(), raw_read));
            raw_out[way] = raw_buffer;
            output_encoder encoder;
            for (std::size_t used = 0, read = 1; read > 0; used += read) {
                char buffer[80];
                std::size_t space = 2 + rooms.next() % 78;
                out[way].append(buffer, encoder.encode(whole[way].data() + used, whole[way].size() - used, true,
                                                       buffer, space, read));
            }
        }
        conversion_blocks::chosen = processor_blocks;
        for (std::size_t way = 0; way < ways; ++way) {
            SCOPED_TRACE(block_code_name(codes[way]));
            ASSERT_EQ(shown(whole[way]), shown(by_character_rules(text)));
            ASSERT_EQ(shown(plain[way]), shown(text.substr(0, text.find('\0'))));
            ASSERT_EQ(shown(out[way]), shown(text_mode_write(plain[0])));
            ASSERT_EQ(shown(in[way]), shown(in[0]));
            ASSERT_EQ(shown(raw_out[way]), shown(text_mode_write(euc_to_sjis(text))));
            ASSERT_EQ(shown(raw_out[way]), shown(text_mode_write(sjis_by_character_rules(text))));
        }
    }
}

// A step converts whole characters only, as many as its room takes, and
// stops before its stop byte and at the end of the text.
TEST(Conversion, StepsTakeWholeCharacters)
{
    const char *text = "a\x88\x9F\xFB\xFC#\r\nb\x1A" "c";
    const stop_bytes none, hash('#'), line_end('\n', '/', '\\');
    char out[16];
    struct {
        std::size_t room;
        bool text_mode;
        stop_bytes stops;
        std::size_t taken;
        const char *written;
    } cases[] = {
        {1, false, none, 1, "a"},
        {2, false, none, 1, "a"},
        {3, false, none, 3, "a\xB0\xA1"},
        {5, false, none, 3, "a\xB0\xA1"},
        {6, false, none, 5, "a\xB0\xA1\x8F\xB8\xFE"},
        {16, false, hash, 5, "a\xB0\xA1\x8F\xB8\xFE"},
        {16, false, none, 11, "a\xB0\xA1\x8F\xB8\xFE#\r\nb\x1A" "c"},
        {16, true, none, 9, "a\xB0\xA1\x8F\xB8\xFE#\nb"},
        {8, true, none, 8, "a\xB0\xA1\x8F\xB8\xFE#\n"},
        // A CR LF read as LF stops where its LF would; a lone CR is a byte of its own.
        {16, true, line_end, 6, "a\xB0\xA1\x8F\xB8\xFE#"},
        {16, false, line_end, 7, "a\xB0\xA1\x8F\xB8\xFE#\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + (c.text_mode ? " text mode" : "") + " stops " +
                     shown(std::string(reinterpret_cast<const char *>(c.stops.bytes), 3)));
        sjis_step step = sjis_to_euc_step(text, std::strlen(text), out, c.room, c.text_mode, c.stops);
        EXPECT_EQ(step.taken, c.taken);
        EXPECT_EQ(shown(std::string(out, step.written)), shown(c.written));
    }
    EXPECT_TRUE(sjis_text_ended(text + 9, true));
    EXPECT_FALSE(sjis_text_ended(text + 9, false));
    EXPECT_TRUE(sjis_text_ended(text + 11, false));
}

// Each stop byte of a set ends a step, also inside the runs of ASCII taken a
// vector at a time, at every position of a long run.
TEST(Conversion, StepsStopAtAnyStopByteInLongRuns)
{
    char out[128];
    const stop_bytes sets[] = {stop_bytes('#'), stop_bytes('z'), stop_bytes('\x7F'), stop_bytes('\n', '/', '\\')};
    for (const stop_bytes &stops : sets) {
        for (unsigned char stop : stops.bytes) {
            if (stop == 0)
                continue;
            for (std::size_t at = 0; at < 48; ++at) {
                std::string text(64, 'a');
                text[at] = static_cast<char>(stop);
                SCOPED_TRACE("stop " + std::to_string(stop) + " at " + std::to_string(at));
                sjis_step step = sjis_to_euc_step(text.data(), text.size(), out, sizeof out, false, stops);
                EXPECT_EQ(step.taken, at);
                EXPECT_EQ(std::string(out, step.written), text.substr(0, at));
                step = sjis_to_euc_step(text.data(), text.size(), out, sizeof out, false);
                EXPECT_EQ(step.taken, text.size());
            }
        }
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

// The way out: Shift_JIS, and CR LF for every line feed, in one pass.
TEST(OutputEncoding, ConvertsAndWritesLineEndsAsCrLf)
{
    using namespace std::string_literals;
    const struct {
        std::string sjis, euc;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\r\n\r\n", "\r\n\n"},                 // a CR is written as it is
        {"\x88\x9F\r\n\xB1\r\n", "\xB0\xA1\n\x8E\xB1\n"},
        {"\r\n", "\x8E\n"},                        // an escaped line feed is a line feed too
        {"ab", "ab\0c\nd"s},                         // the first zero byte ends the text
        {"\x88\x7E", "\xB0\0\n"s},                  // a high byte before it is cut by it
        {"a", "a\x8E\0\n"s},
        {"a", "a\x8F\xA1\0\xA1"s},
        {"\xFB\xFC\r\n", "\x8F\xB8\xFE\n"},
        {"", "\x8F\xC0\xA1"},                       // JIS X 0212: nothing
        {"a", "a\x8F\xA1"},                          // cut short by the end
        {"\x89\x1F", "\xB1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.euc));
        output_encoder encoder;
        char out[64];
        std::size_t read = 0;
        std::size_t n = encoder.encode(c.euc.data(), c.euc.size(), true, out, sizeof out, read);
        EXPECT_EQ(shown(std::string(out, n)), shown(c.sjis));
        EXPECT_EQ(read, c.euc.size());
    }
}

// Internal text with many of the bytes that matter at an edge: line feeds,
// zero bytes, the escape, the three-byte lead and other high bytes, between
// runs of plain ASCII of every length.
std::string edge_heavy_text(std::mt19937 &random, std::size_t length)
{
    static const unsigned char picks[] = {'\n', '\n', '\r', 0x8E, 0x8E, 0x8F, 0x8F, 0xA1, 0xB0, 0xBA, 0xFE, 'a', ' '};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof picks) + 1), any(1, 255), rare(0, 400),
        run(0, 40);
    std::string text;
    while (text.size() < length) {
        int p = pick(random);
        if (p == static_cast<int>(sizeof picks) + 1)
            text += std::string(static_cast<std::size_t>(run(random)), 'x');
        else
            text += static_cast<char>(p == static_cast<int>(sizeof picks) ? any(random) : picks[p]);
        if (rare(random) == 0)
            text += '\0';
    }
    return text;
}

// Fed in pieces cut anywhere, as the output text is passed on while it
// grows, into buffers of any room down to two bytes, the encoder writes
// exactly what converting the whole text and then writing it in text mode
// gives, and never holds back more than the start of one character.
TEST(OutputEncoding, PiecesAndBufferEdgesChangeNothing)
{
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> length(0, 90), room(2, 40), pieces(1, 6);
    for (int n = 0; n < 20000; ++n) {
        std::string euc = edge_heavy_text(random, static_cast<std::size_t>(length(random)));
        SCOPED_TRACE(shown(euc));
        std::vector<std::size_t> cuts;
        for (int i = pieces(random); i > 1; --i)
            cuts.push_back(std::uniform_int_distribution<std::size_t>(0, euc.size())(random));
        cuts.push_back(euc.size());
        std::sort(cuts.begin(), cuts.end());

        output_encoder encoder;
        std::string pending, out;
        std::size_t taken = 0;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            bool last = k + 1 == cuts.size();
            pending += euc.substr(taken, cuts[k] - taken);
            taken = cuts[k];
            std::size_t used = 0;
            for (;;) {
                char buffer[48];
                std::memset(buffer, '#', sizeof buffer);
                std::size_t space = static_cast<std::size_t>(room(random)), read = 0;
                std::size_t written = encoder.encode(pending.data() + used, pending.size() - used, last, buffer, space, read);
                ASSERT_LE(written, space);
                ASSERT_EQ(std::string(buffer + space, sizeof buffer - space), std::string(sizeof buffer - space, '#'))
                    << "written past the room";
                out.append(buffer, written);
                used += read;
                if (written == 0 && read == 0)
                    break;
            }
            pending.erase(0, used);
            if (last)
                ASSERT_EQ(pending, "");
            else
                ASSERT_LE(pending.size(), 2u);
        }
        ASSERT_EQ(shown(out), shown(text_mode_write(euc_to_sjis(euc))));
    }
}

// Long runs of high bytes, as Japanese text has them, go through the
// encoder eight characters at a time where they can: every row and cell
// byte, escapes, three-byte forms and zero bytes among them, at every
// alignment, give what the byte-at-a-time conversion gives.
TEST(OutputEncoding, RunsOfPairsGiveWhatSingleCharactersGive)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> high(0x80, 0xFF), rare(0, 60), length(16, 200);
    for (int n = 0; n < 5000; ++n) {
        std::string euc(static_cast<std::size_t>(n % 3), 'a');
        while (euc.size() < static_cast<std::size_t>(length(random))) {
            int r = rare(random);
            if (n % 2 && r % 2)
                euc += '\x8E';  // runs of escaped bytes, half-width katakana among them
            euc += static_cast<char>(r == 0 ? 0 : r == 1 ? '\n' : r == 2 ? 'x' : high(random));
        }
        SCOPED_TRACE(shown(euc));
        output_encoder encoder;
        std::string out(2 * euc.size() + 2, '\0');
        std::size_t read = 0;
        out.resize(encoder.encode(euc.data(), euc.size(), true, &out[0], out.size(), read));
        EXPECT_EQ(read, euc.size());
        ASSERT_EQ(shown(out), shown(text_mode_write(euc_to_sjis(euc))));
    }
    // Every pair of a row byte and a cell byte, in a run of eight.
    for (int row = 0x80; row < 0x100; ++row)
        for (int cell = 1; cell < 0x100; ++cell) {
            std::string pair{static_cast<char>(row), static_cast<char>(cell)}, euc;
            for (int i = 0; i < 8; ++i)
                euc += pair;
            output_encoder encoder;
            char out[64];
            std::size_t read = 0;
            std::size_t n = encoder.encode(euc.data(), euc.size(), true, out, sizeof out, read);
            ASSERT_EQ(shown(std::string(out, n)), shown(text_mode_write(euc_to_sjis(euc)))) << row << " " << cell;
        }
}


// Each implementation of the blocks, called directly, against the character
// steps: what a call converts is what the steps give for the same bytes,
// whole characters only, never past its room; and it goes on through the
// characters every implementation takes (plain ASCII, two-byte characters of
// JIS X 0208, half-width katakana on the way in; ASCII, pairs of high bytes
// and escaped high bytes on the way out) while a block is left.
using conversion_blocks::block_bytes;
using conversion_blocks::block_room;
using ibyte = internal_form::byte;

struct block_implementation {
    const char *name;
    conversion_blocks::convert_function *convert;
    conversion_blocks::decode_function *decode;
    bool avx2;
};

const block_implementation vector16_blocks{"vector16", conversion_blocks::convert_vector16,
                                           conversion_blocks::decode_vector16, false};
#if SJPP_AVX2_BLOCKS
const block_implementation avx2_blocks{"avx2", conversion_blocks::convert_avx2, conversion_blocks::decode_avx2, true};
#else
const block_implementation avx2_blocks{"avx2", nullptr, nullptr, true};
#endif

// Sets the block code for the life of the object.
struct blocks_set_to {
    explicit blocks_set_to(conversion_blocks::block_code code) : saved(conversion_blocks::chosen)
    {
        conversion_blocks::chosen = code;
    }
    ~blocks_set_to() { conversion_blocks::chosen = saved; }
    conversion_blocks::block_code saved;
};

// Where, from i on, the first character lies that not every implementation
// takes on the way in (text.size() when there is none).
std::size_t first_uncommon_sjis(const std::string &text, std::size_t i, bool text_mode, stop_bytes stops)
{
    auto lead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); };
    auto trail = [](int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    while (i < text.size()) {
        int c = static_cast<unsigned char>(text[i]), d = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x80 && (c == 0 || stops.has(static_cast<unsigned char>(c)) || (text_mode && (c == '\r' || c == 0x1A))))
            return i;
        if (lead(c) && trail(d))
            i += 2;
        else if (c < 0x80 || (c >= 0xA1 && c <= 0xDF))
            ++i;
        else
            return i;
    }
    return i;
}

// The same on the way out.
std::size_t first_uncommon_euc(const std::string &text, std::size_t i)
{
    while (i < text.size()) {
        int c = static_cast<unsigned char>(text[i]), d = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0 || c == 0x8F || (c >= 0x80 && d < 0x80))
            return i;
        i += c < 0x80 ? 1 : 2;
    }
    return i;
}

constexpr ibyte canary = 0xA5;

// Whether a call took no more than the left bytes of text, wrote no more
// than room bytes and left the canaries past the room of out alone.
testing::AssertionResult kept_in_bounds(const std::vector<ibyte> &out, std::size_t room, std::size_t taken,
                                        std::size_t left, std::size_t written)
{
    if (taken > left || written > room)
        return testing::AssertionFailure() << "past the text or the room: took " << taken << ", wrote " << written;
    for (std::size_t i = room; i < out.size(); ++i)
        if (out[i] != canary)
            return testing::AssertionFailure() << "wrote past the room of " << room << " at " << i;
    return testing::AssertionSuccess();
}

// Calls the blocks' way in on text from `from` with room bytes of room and
// checks the call as above; taken is set to the bytes it converted.
testing::AssertionResult convert_agrees(const block_implementation &blocks, const std::string &text,
                                        std::size_t from, std::size_t room, bool text_mode, stop_bytes stops,
                                        std::size_t &taken)
{
    std::vector<ibyte> out(room + block_room, canary);
    const ibyte *s = reinterpret_cast<const ibyte *>(text.data()) + from, *const s_begin = s;
    ibyte *w = out.data();
    blocks.convert(s, reinterpret_cast<const ibyte *>(text.data()) + text.size(), w, room, text_mode, stops.bytes);
    taken = static_cast<std::size_t>(s - s_begin);
    std::size_t written = static_cast<std::size_t>(w - out.data());
    if (testing::AssertionResult kept = kept_in_bounds(out, room, taken, text.size() - from, written); !kept)
        return kept;
    std::string expected;
    std::size_t i = from;
    while (i < from + taken) {
        if (sjis_text_ended(text.c_str() + i, text_mode) || sjis_stops_at(text.c_str() + i, text_mode, stops))
            return testing::AssertionFailure() << "took the end or a stop byte at " << i;
        char form[max_internal_char];
        sjis_step step = sjis_to_euc_char(text.c_str() + i, form, text_mode);
        expected.append(form, step.written);
        i += step.taken;
    }
    std::string got(reinterpret_cast<const char *>(out.data()), written);
    if (i != from + taken || got != expected)
        return testing::AssertionFailure() << "took " << taken << " bytes, " << shown(got) << ", where the steps give "
                                           << shown(expected) << " ending at " << i - from;
    bool room_left = room - written >= block_room && text.size() - (from + taken) >= block_bytes;
    std::size_t uncommon = first_uncommon_sjis(text, from, text_mode, stops);
    if (room_left && from + taken < uncommon)
        return testing::AssertionFailure() << "stopped at " << from + taken << ", before " << uncommon;
    return testing::AssertionSuccess();
}

// The same for the way out: the steps are the encoder without blocks, given
// the bytes the call took as a piece that is not the last.
testing::AssertionResult decode_agrees(const block_implementation &blocks, const std::string &text,
                                       std::size_t from, std::size_t room, bool line_ends, std::size_t &taken)
{
    std::vector<ibyte> out(room + block_room, canary);
    const ibyte *r = reinterpret_cast<const ibyte *>(text.data()) + from, *const r_begin = r;
    ibyte *w = out.data();
    blocks.decode(r, reinterpret_cast<const ibyte *>(text.data()) + text.size(), w, w + room, line_ends);
    taken = static_cast<std::size_t>(r - r_begin);
    std::size_t written = static_cast<std::size_t>(w - out.data());
    if (testing::AssertionResult kept = kept_in_bounds(out, room, taken, text.size() - from, written); !kept)
        return kept;
    if (text.find('\0', from) < from + taken)
        return testing::AssertionFailure() << "took a zero byte";
    blocks_set_to steps(conversion_blocks::block_code::none);
    output_encoder encoder(line_ends);
    std::string expected(2 * taken + 2, '\0');
    std::size_t read = 0;
    expected.resize(encoder.encode(text.data() + from, taken, false, &expected[0], expected.size(), read));
    std::string got(reinterpret_cast<const char *>(out.data()), written);
    if (read != taken || got != expected)
        return testing::AssertionFailure() << "took " << taken << " bytes, " << shown(got) << ", where the steps give "
                                           << shown(expected) << " for " << read;
    bool room_left = room - written >= block_room && text.size() - (from + taken) >= block_bytes;
    std::size_t uncommon = first_uncommon_euc(text, from);
    if (room_left && from + taken < uncommon)
        return testing::AssertionFailure() << "stopped at " << from + taken << ", before " << uncommon;
    return testing::AssertionSuccess();
}

void PrintTo(const block_implementation &blocks, std::ostream *os) { *os << blocks.name; }

class ConversionBlocks : public testing::TestWithParam<block_implementation> {
protected:
    void SetUp() override
    {
        if (GetParam().avx2 && GetParam().convert == nullptr)
            GTEST_SKIP() << "this build has no AVX2 blocks (not an x86 build)";
        if (GetParam().avx2 && !conversion_blocks::avx2_runs_here())
            GTEST_SKIP() << "the processor has no AVX2";
    }
};

// text: start, then the bytes of `at`, then filler up to 2.5 blocks. The
// start is `place` bytes of filler; a two-byte filler ends in 'x' where
// `place` is odd.
std::string placed(const std::string &filler, std::size_t place, const std::string &at)
{
    std::string text;
    while (text.size() + filler.size() <= place)
        text += filler;
    text.append(place - text.size(), 'x');
    text += at;
    while (text.size() < 5 * block_bytes / 2)
        text += filler;
    return text;
}

// A text of block_bytes + n % 300 bytes or a little more, built a piece at
// a time: add_piece appends the piece for a pick below feed_in * 100, where
// the picks below 100 are to give about one line feed in feed_in pieces.
template <class AddPiece>
std::string text_of_pieces(std::mt19937 &random, int n, AddPiece add_piece)
{
    std::size_t length = block_bytes + static_cast<std::size_t>(n % 300);
    unsigned feed_in = 1 + static_cast<unsigned>(n % 40);
    std::string text;
    while (text.size() < length)
        add_piece(text, static_cast<unsigned>(random() % (feed_in * 100)));
    return text;
}

// Room for the rest of a text, from a random draw: too small for it now and
// then (for the rounds n of half the cases), large enough at other times.
std::size_t varied_room(unsigned draw, int n, std::size_t rest)
{
    return block_room + draw % (n % 4 < 2 ? rest / 2 + 1 : 2 * rest + 1);
}

// Converts text in blocks from every place the blocks stop at, with room
// from varied_room and draw(), each time checked against the steps; past
// where they stop, the character there by itself (a stop byte among them)
// or, past the end of a text, as if another began there.
template <class Draw>
void converts_as_the_steps(const block_implementation &blocks, const std::string &text, bool text_mode,
                           stop_bytes stops, int n, Draw draw)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t taken, room = varied_room(draw(), n, text.size() - at);
        ASSERT_TRUE(convert_agrees(blocks, text, at, room, text_mode, stops, taken))
            << shown(text) << " from " << at << (text_mode ? " in text mode" : "");
        at += taken;
        if (at == text.size())
            break;
        char form[max_internal_char];
        at += sjis_text_ended(text.c_str() + at, text_mode) ? 1
                                                             : sjis_to_euc_char(text.c_str() + at, form, text_mode).taken;
    }
}

// Decodes text in blocks from every place the blocks stop at (and a byte
// further where they take none), checked against the steps.
template <class Draw>
void decodes_as_the_steps(const block_implementation &blocks, const std::string &text, bool line_ends, int n,
                          Draw draw)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t taken, room = varied_room(draw(), n, text.size() - at);
        ASSERT_TRUE(decode_agrees(blocks, text, at, room, line_ends, taken))
            << shown(text) << " from " << at << (line_ends ? " with CR LF" : "");
        at += std::max<std::size_t>(taken, 1);
    }
}

// Every two-byte input, at every place of a block, after ASCII and after
// two-byte characters, in and out of text mode, with each set of stop bytes.
TEST_P(ConversionBlocks, EveryPairAtEveryPlaceConvertsAsTheSteps)
{
    const stop_bytes sets[] = {stop_bytes(), stop_bytes('#'), stop_bytes('\n', '/', '\\')};
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            for (const std::string filler : {"x", "\x88\x9F"})
                for (std::size_t place = 0; place < block_bytes; ++place) {
                    std::string text = placed(filler, place, pair);
                    std::size_t taken;
                    ASSERT_TRUE(convert_agrees(GetParam(), text, 0, 4 * text.size(), place % 2, sets[place / 2 % 3], taken))
                        << shown(text) << (place % 2 ? " in text mode" : "");
                }
        }
}

// Every pair of the internal form, and every three-byte form, at every place
// of a block, after ASCII and after pairs, with and without CR LF line ends.
TEST_P(ConversionBlocks, EveryPairAndTripleAtEveryPlaceDecodesAsTheSteps)
{
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(first), static_cast<char>(second)};
            for (const std::string &at : {pair, "\x8F" + pair})
                for (const std::string filler : {"x", "\xB0\xA1"})
                    for (std::size_t place = 0; place < block_bytes; ++place) {
                        std::string text = placed(filler, place, at);
                        std::size_t taken;
                        ASSERT_TRUE(decode_agrees(GetParam(), text, 0, 4 * text.size(), place % 2, taken))
                            << shown(text) << (place % 2 ? " with CR LF" : "");
                    }
        }
}

// Mixed text taken as the steps take it: the blocks, then a character of
// its own, then the blocks again, with rooms that run out now and then.
TEST_P(ConversionBlocks, MixedTextConvertsAsTheSteps)
{
    const stop_bytes sets[] = {stop_bytes(), stop_bytes('#'), stop_bytes('\n', '/', '\\')};
    byte_source random(99);
    for (int n = 0; n < 10000; ++n) {
        std::string text = mixed_sjis(random, block_bytes + static_cast<std::size_t>(n % 400));
        bool text_mode = n % 2;
        stop_bytes stops = sets[n % 3];
        ASSERT_NO_FATAL_FAILURE(
            converts_as_the_steps(GetParam(), text, text_mode, stops, n, [&] { return random.next(); }));
    }
}

TEST_P(ConversionBlocks, MixedTextDecodesAsTheSteps)
{
    byte_source random(98);
    std::mt19937 edges(97);
    for (int n = 0; n < 10000; ++n) {
        std::size_t length = block_bytes + static_cast<std::size_t>(n % 400);
        std::string text = n % 3 == 0   ? edge_heavy_text(edges, length)
                           : n % 3 == 1 ? sjis_to_euc(mixed_sjis(random, length))
                                        : mixed_sjis(random, length);
        bool line_ends = n % 2;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t taken, room = varied_room(random.next(), n, text.size() - at);
            ASSERT_TRUE(decode_agrees(GetParam(), text, at, room, line_ends, taken))
                << shown(text) << " from " << at << (line_ends ? " with CR LF" : "");
            at += taken;
            // Past the next character by itself: one byte, or what a high
            // byte takes up to a zero byte (past which another text begins).
            unsigned char c = static_cast<unsigned char>(text[at]);
            std::size_t end = std::min(text.size(), at + (c < 0x80 ? 1 : c == internal_form::triple_lead ? 3 : 2));
            for (++at; at < end && text[at] != '\0';)
                ++at;
        }
    }
}

// ASCII with line feeds, from none to every byte of a block, and with a
// high byte or a zero now and then after a run of such blocks: what C text
// mostly is on its way out.
TEST_P(ConversionBlocks, AsciiWithLineFeedsDecodesAsTheSteps)
{
    std::mt19937 random(96);
    for (int n = 0; n < 4000; ++n) {
        std::string text = text_of_pieces(random, n, [n](std::string &t, unsigned pick) {
            t += pick < 100 ? '\n' : pick == 100 && n % 4 == 0 ? '\xB0' : pick == 101 && n % 8 == 0 ? '\0'
                                                                      : static_cast<char>(' ' + pick % 95);
        });
        bool line_ends = n % 3 != 0;
        ASSERT_NO_FATAL_FAILURE(
            decodes_as_the_steps(GetParam(), text, line_ends, n, [&] { return unsigned(random()); }));
    }
}

// Japanese text: runs of two-byte characters, with ASCII and line feeds from
// none to one in every few bytes, blocks ending inside a character, and now
// and then after a run of such blocks a half-width katakana (an escape on
// the way out), a three-byte form or a zero.
TEST_P(ConversionBlocks, RunsOfPairsWithLineFeedsConvertAsTheSteps)
{
    static const char *const pairs[] = {"\x88\x9F", "\x82\xA0", "\x95\x5C", "\x83\x40",
                                        "\x9F\xFC", "\xE0\x40", "\xEF\x9F"};
    std::mt19937 random(95);
    for (int n = 0; n < 4000; ++n) {
        std::string text = text_of_pieces(random, n, [n](std::string &t, unsigned pick) {
            if (pick < 100)
                t += n % 2 ? "\r\n" : "\n";
            else if (pick == 100 && n % 4 == 0)
                t += '\xB1';
            else if (pick == 101 && n % 8 == 0)
                t += "\xF0\x40";
            else if (pick == 102 && n % 8 == 4)
                t += '\0';
            else if (pick % 8 == 0)
                t += ' ';
            else
                t += pairs[pick % (sizeof pairs / sizeof pairs[0])];
        });
        bool text_mode = n % 2;
        ASSERT_NO_FATAL_FAILURE(
            converts_as_the_steps(GetParam(), text, text_mode, stop_bytes(), n, [&] { return unsigned(random()); }));
        // The same text in the internal form, its zero bytes kept.
        std::string internal;
        for (std::size_t from = 0; from <= text.size();) {
            std::size_t zero = std::min(text.find('\0', from), text.size());
            internal += sjis_to_euc(text_mode_read(text.substr(from, zero - from)));
            if (zero < text.size())
                internal += '\0';
            from = zero + 1;
        }
        bool line_ends = n % 3 != 0;
        ASSERT_NO_FATAL_FAILURE(
            decodes_as_the_steps(GetParam(), internal, line_ends, n, [&] { return unsigned(random()); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Implementations, ConversionBlocks, testing::Values(vector16_blocks, avx2_blocks),
                         [](const testing::TestParamInfo<block_implementation> &info) { return info.param.name; });

// Internal text, every pair and three-byte form and random text with every
// byte that matters at an edge, back to Shift_JIS by the character rules,
// with each block code that runs here.
TEST(Conversion, PlainDecodingFollowsTheCharacterRules)
{
    std::mt19937 random(31);
    for (conversion_blocks::block_code code : block_codes_here()) {
        blocks_set_to set(code);
        SCOPED_TRACE(block_code_name(code));
        for (int first = 0; first < 256; ++first)
            for (int second = 0; second < 256; ++second) {
                std::string pair{static_cast<char>(first), static_cast<char>(second)};
                for (const std::string &euc : {pair, "\x8F" + pair, pair + pair + "\xB0\xA1", "a\x8F" + pair + "\n"})
                    ASSERT_EQ(shown(euc_to_sjis(euc)), shown(sjis_by_character_rules(euc)));
            }
        for (int n = 0; n < 2000; ++n) {
            std::string euc = edge_heavy_text(random, static_cast<std::size_t>(n % 500));
            ASSERT_EQ(shown(euc_to_sjis(euc)), shown(sjis_by_character_rules(euc)));
        }
    }
}

}  // namespace
