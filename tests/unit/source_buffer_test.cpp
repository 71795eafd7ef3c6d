#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "source/conversion.h"
#include "source/source_buffer.h"
#include "support.h"

namespace {

using namespace std::string_literals;

// A file frame's buffer over raw as the platform reads it here: the stored
// bytes, text-mode reading left to the buffer.
std::unique_ptr<source_buffer> file_buffer(const std::string &raw, bool text_mode_applied = false)
{
    file_text file;
    file.bytes.reset(static_cast<char *>(std::malloc(raw.size() + 1)));
    raw.copy(file.bytes.get(), raw.size());
    file.bytes[raw.size()] = '\0';
    file.size = raw.size();
    file.text_mode_applied = text_mode_applied;
    return std::make_unique<source_buffer>(std::move(file));
}

// Everything the buffer hands over in reads of at most chunk bytes. With stop
// bytes, the reads go as the scanner makes them: one byte, and unless that
// was a stop byte, a run of the rest of the chunk that stops before the next.
std::string read_in_chunks(source_buffer &buffer, std::size_t chunk, std::optional<stop_bytes> stops = {})
{
    constexpr std::size_t guard = 8;  // bytes past the room that must stay as they are
    std::string text;
    std::vector<char> room(chunk + guard, '\x55');
    auto untouched = [&] { return std::string(room.data() + chunk, guard) == std::string(guard, '\x55'); };
    for (;;) {
        std::size_t n = buffer.read(room.data(), stops ? 1 : chunk);
        EXPECT_LE(n, chunk);
        EXPECT_TRUE(untouched());
        text.append(room.data(), n);
        if (n == 0)
            return text;
        if (!stops || stops->has(static_cast<unsigned char>(room[0])) || chunk == 1)
            continue;
        n = buffer.read(room.data(), chunk - 1, *stops);
        EXPECT_LE(n, chunk - 1);
        EXPECT_EQ(room[chunk - 1], '\x55');
        EXPECT_TRUE(untouched());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_FALSE(stops->has(static_cast<unsigned char>(room[i]))) << shown(std::string(room.data(), n));
        text.append(room.data(), n);
    }
}

// What the whole file reads as: text-mode reading, then the conversion.
std::string expected_text(const std::string &raw) { return sjis_to_euc(text_mode_read(raw)); }

TEST(SourceBuffer, ReadsFilesInTextMode)
{
    struct {
        std::string raw, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\rb\r"},       // a lone CR is kept
        {"a\r\r\nb", "a\r\nb"},    // only the CR before the LF goes
        {"ab\x1A" "cd\r\n", "ab"},  // 0x1A ends the text
        {"a\r\x1A" "\n", "a\r"},   // a CR before it is lone
        {"a\0b"s, "a"},             // and so does a zero byte
        {"a\r\0\n"s, "a\r"},
        {"\0abc"s, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.raw));
        EXPECT_EQ(shown(read_in_chunks(*file_buffer(c.raw), 100)), shown(c.text));
    }
}

// Where the runtime has read the file in text mode already, nothing is taken out a second time.
TEST(SourceBuffer, LeavesTextModeToTheRuntimeThatAppliedIt)
{
    EXPECT_EQ(shown(read_in_chunks(*file_buffer("a\r\nb\x1A" "c\r\r"), 100)), shown("a\nb"));
    EXPECT_EQ(shown(read_in_chunks(*file_buffer("a\r\nb\x1A" "c\r\r", true), 100)), shown("a\r\nb\x1A" "c\r\r"));
    EXPECT_EQ(shown(read_in_chunks(*file_buffer("a\r\nb\0c"s, true), 100)), shown("a\r\nb"));
}

TEST(SourceBuffer, ConvertsFilesAsTheyAreRead)
{
    EXPECT_EQ(shown(read_in_chunks(*file_buffer("\x88\x9F" "a\x82\xA0\xB1\xFB\xFC\x80"), 100)),
              shown("\xB0\xA1" "a\xA4\xA2\x8E\xB1\x8F\xB8\xFE\x8E\x80"));
}

// The inputs that reach the edges between reads: characters of every form,
// lead bytes without a trail byte, CR LF, 0x1A and zero bytes, stop bytes.
const std::string edge_inputs[] = {
    "\x88\x9F\x82\xA0\x95\x5C\x83\x40\xEA\xA4",
    "a\x88\x9F" "b\xFB\xFC" "cd\xF0\x40\xF0\x9F\xFC\xFC" "e",
    "\xB1\xA1\xDF\x80\xA0\xFD\xFE\xFF\x41",
    "x\x82",                         // a lead byte at the end
    "\x82\r\n\x82\r\x82\n\x82 \x82\x7F\x82#\x82",
    "ab\r\ncd\r\n\r\n\r\r\n\r",
    "\x88\x9F\r\n#\x88\x9F#\r\n#",
    "text \x88\x9F\x1A" "after \x88\x9F",
    "text \x88\x9F\0after \x88\x9F"s,
    "\x82\x1A\x88\x9F",
    "\x82\0\x88\x9F"s,
};

// Reads of 1 to 40 bytes, without and with stop bytes, hand over the text
// of raw as one whole read gives it.
void expect_whole_text_in_any_reads(const std::string &raw)
{
    std::string expected = expected_text(raw);
    for (std::size_t chunk = 1; chunk <= 40; ++chunk) {
        SCOPED_TRACE(shown(raw) + " in reads of " + std::to_string(chunk));
        EXPECT_EQ(shown(read_in_chunks(*file_buffer(raw), chunk)), shown(expected));
        for (stop_bytes stops : {stop_bytes('#'), stop_bytes('\n', '/', '\\')})
            EXPECT_EQ(shown(read_in_chunks(*file_buffer(raw), chunk, stops)), shown(expected));
    }
}

// However the reads are cut, they hand over the bytes of one whole read,
// and a stop byte ends every read it is reached in.
TEST(SourceBuffer, ReadsOfEverySizeGiveTheSameText)
{
    for (const std::string &base : edge_inputs) {
        for (const std::string &raw : {base, base + base + base, std::string(13, 'p') + base + base})
            expect_whole_text_in_any_reads(raw);
    }
}

// Every length of ASCII run before every form, in every room: the form
// after the run is converted only where it fits the room whole.
TEST(SourceBuffer, FormsAfterRunsOfEveryLengthStayInTheRoom)
{
    for (const char *form : {"\x88\x9F", "\xFB\xFC", "\xB1", "\x82", "\r\n", "#"}) {
        for (std::size_t run = 0; run <= 33; ++run)
            expect_whole_text_in_any_reads(std::string(run, 'a') + form + form + "z");
    }
}

// A character whose form is longer than the read is handed over a byte at a
// time; the rest waits in the buffer.
TEST(SourceBuffer, HoldsTheRestOfACharacterCutByTheRead)
{
    std::unique_ptr<source_buffer> buffer = file_buffer("\xFB\xFC\x88\x9F" "a");
    char c[4] = {};
    ASSERT_EQ(buffer->read(c, 1), 1u);
    EXPECT_EQ(c[0], '\x8F');
    EXPECT_EQ(buffer->unread_size(), 2u + 3u);  // two held, three stored
    ASSERT_EQ(buffer->read(c, 1, stop_bytes('#')), 1u);
    EXPECT_EQ(c[0], '\xB8');
    // The held byte comes first; the next character fits the room whole.
    ASSERT_EQ(buffer->read(c, 3), 3u);
    EXPECT_EQ(shown(std::string(c, 3)), shown("\xFE\xB0\xA1"));
    ASSERT_EQ(buffer->read(c, 4), 1u);
    EXPECT_EQ(c[0], 'a');
    EXPECT_EQ(buffer->read(c, 4), 0u);
    EXPECT_EQ(buffer->unread_size(), 0u);
}

// A character cut by a read of one byte leaves only its own rest behind, so
// that the run after it still stops before a stop byte.
TEST(SourceBuffer, HoldsNothingButTheRestOfTheCutCharacter)
{
    for (const char *raw : {"\xB1#x", "\x88\x9F#x", "\xFB\xFC#x", "\x82#x"}) {
        SCOPED_TRACE(shown(raw));
        std::unique_ptr<source_buffer> buffer = file_buffer(raw);
        char c[8];
        ASSERT_EQ(buffer->read(c, 1), 1u);
        std::size_t rest = buffer->read(c, sizeof c, stop_bytes('#'));
        EXPECT_GE(rest, 1u);
        EXPECT_EQ(std::string(c, rest).find('#'), std::string::npos);
        EXPECT_EQ(buffer->read(c, sizeof c, stop_bytes('#')), 0u);
        ASSERT_EQ(buffer->read(c, 1), 1u);
        EXPECT_EQ(c[0], '#');
    }
}

TEST(SourceBuffer, GivenTextIsKeptAsItIs)
{
    source_buffer text("\x88\x9F#\r\n\x1A" "b\0c"s);
    EXPECT_EQ(shown(read_in_chunks(text, 3, stop_bytes('#'))), shown("\x88\x9F#\r\n\x1A" "b"));
}

TEST(SourceBuffer, LoadsOnlyFilesWithSomeText)
{
    scratch_tree dir;
    struct {
        std::string raw;
        load_result result;
    } cases[] = {
        {"", load_result::empty},
        {"\x1A", load_result::empty},
        {"\x1A" "text", load_result::empty},
        {"\r", load_result::loaded},
        {"\0"s, load_result::loaded},  // loaded, and nothing to read
        {"\r\n", load_result::loaded},
        {"\x82", load_result::loaded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(shown(c.raw));
        dir.write("f", c.raw);
        std::unique_ptr<source_buffer> buffer;
        ASSERT_EQ(load_source_file(dir.file("f").c_str(), buffer), c.result);
        EXPECT_EQ(buffer != nullptr, c.result == load_result::loaded);
        if (buffer) {
            EXPECT_EQ(shown(read_in_chunks(*buffer, 7)), shown(expected_text(c.raw)));
        }
    }
    std::unique_ptr<source_buffer> buffer;
    EXPECT_EQ(load_source_file(dir.file("missing").c_str(), buffer), load_result::cannot_open);
    EXPECT_EQ(buffer, nullptr);
}

// Long mixed text read in reads of many sizes, so that every form meets an edge.
// Everything the buffer hands over in windows of at most most bytes; with
// give_back_half, the second half of every window of two bytes or more is
// given back and must come first in the next one.
std::string read_in_windows(source_buffer &buffer, std::size_t most, bool give_back_half = false)
{
    std::string text;
    for (;;) {
        std::string_view w = buffer.next_window(most);
        EXPECT_LE(w.size(), most);
        if (w.empty())
            return text;
        if (give_back_half && w.size() >= 2) {
            std::string_view rest = w.substr(w.size() / 2);
            text.append(w.substr(0, w.size() / 2));
            buffer.give_back(rest);
            std::string_view again = buffer.next_window(most);
            EXPECT_EQ(again.data(), rest.data());
            EXPECT_EQ(again.size(), rest.size());
            w = again;
        }
        text.append(w);
    }
}

// Windows of every size, in place or converted, with ends given back, hand
// over the text of one whole read, in both text modes; long ASCII is read
// where it lies, so its window is as long as it is.
TEST(SourceBuffer, WindowsGiveTheSameTextAsReads)
{
    for (const std::string &base : edge_inputs) {
        for (const std::string &raw : {base, std::string(100, 'p') + base + std::string(70, 'q') + base}) {
            for (bool applied : {false, true}) {
                std::string expected = read_in_chunks(*file_buffer(raw, applied), 100000);
                for (std::size_t most : {1, 2, 3, 7, 16, 63, 64, 65, 1000, 100000}) {
                    SCOPED_TRACE(shown(raw) + " in windows of " + std::to_string(most) +
                                 (applied ? ", text mode applied" : ""));
                    EXPECT_EQ(shown(read_in_windows(*file_buffer(raw, applied), most)), shown(expected));
                    EXPECT_EQ(shown(read_in_windows(*file_buffer(raw, applied), most, true)), shown(expected));
                }
            }
        }
    }
    std::string ascii(5000, 'a');
    ascii += "\r\nb";
    std::unique_ptr<source_buffer> buffer = file_buffer(ascii);
    EXPECT_EQ(buffer->next_window(SIZE_MAX).size(), 5000u);
    EXPECT_EQ(shown(std::string(buffer->next_window(SIZE_MAX))), shown("\nb"));
    EXPECT_TRUE(buffer->next_window(SIZE_MAX).empty());
    // Given text is one window.
    std::unique_ptr<source_buffer> given = make_source_text("//");
    EXPECT_EQ(given->next_window(SIZE_MAX), "//");
    EXPECT_TRUE(given->next_window(SIZE_MAX).empty());
}

// A file of several megabytes, whose memory is let go of behind its windows
// as they are read: runs of ASCII (each one window in place), of mixed text
// and of two-byte characters, together longer than the steps the memory
// goes in, so that a page let go of too early shows as wrong text.
TEST(SourceBuffer, LongFilesReadTheSameInWindows)
{
    std::string raw;
    for (int round = 0; round < 3; ++round) {
        raw.append((3u << 20) / 2 + 7, 'a');
        for (int i = 0; i < 60000; ++i)
            raw += "x\x82\xA0\r\n\xB1";
        for (int i = 0; i < 400000; ++i)
            raw += "\x88\x9F";
    }
    std::string expected = expected_text(raw);
    for (bool give_back_half : {false, true}) {
        SCOPED_TRACE(give_back_half ? "ends given back" : "whole windows");
        std::string text = read_in_windows(*file_buffer(raw), SIZE_MAX, give_back_half);
        ASSERT_EQ(text.size(), expected.size());
        auto differs = std::mismatch(text.begin(), text.end(), expected.begin()).first;
        EXPECT_TRUE(differs == text.end()) << "first difference at byte " << differs - text.begin();
    }
}

TEST(SourceBuffer, LongTextReadsTheSameInEveryChunkSize)
{
    byte_source random(77);
    const std::string pieces[] = {"\x88\x9F", "\x82\xA0", "\xFB\xFC", "\xB1", "\x82", "\r\n", "\r", "#",
                                  "abc", " ", "\x95\x5C", "\x80", "\n", "\xE0\x40", "\x9F\xFC"};
    std::string raw;
    while (raw.size() < 20000)
        raw += pieces[random.next() % (sizeof pieces / sizeof pieces[0])];
    std::string expected = expected_text(raw);
    for (std::size_t chunk : {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 100, 4095, 16384, 100000}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(read_in_chunks(*file_buffer(raw), chunk), expected);
        EXPECT_EQ(read_in_chunks(*file_buffer(raw), chunk, stop_bytes('#')), expected);
        EXPECT_EQ(read_in_windows(*file_buffer(raw), chunk), expected);
    }
}

}  // namespace
