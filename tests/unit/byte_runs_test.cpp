#include <gtest/gtest.h>

#include <string>

#include "source/byte_runs.h"
#include "support.h"

namespace {

// A plain span ends at the first zero or stop byte, wherever it lies in a
// vector, and never looks past the size it is given.
TEST(ByteRuns, PlainSpansEndAtZeroAndStopBytesOnly)
{
    const stop_bytes stops('\n', '*');
    for (char end : {'\0', '\n', '*'}) {
        for (std::size_t at = 0; at < 48; ++at) {
            std::string text(64, '\xA4');
            text[at] = end;
            SCOPED_TRACE(std::to_string(int(end)) + " at " + std::to_string(at));
            EXPECT_EQ(plain_span(text.data(), text.size(), stops), at);
            EXPECT_EQ(plain_span(text.data(), at, stops), at);  // the end byte just outside
        }
    }
    const std::string plain = "/ \"'\\#\x80\xFF\x1A\r\tx";
    EXPECT_EQ(plain_span(plain.data(), plain.size(), stops), plain.size());
    EXPECT_EQ(plain_span(plain.data(), plain.size(), stop_bytes()), plain.size());
    EXPECT_EQ(plain_span(plain.data(), plain.size(), stop_bytes('#')), plain.find('#'));
}


// A span is the bytes up to the first zero or stop byte, for any sizes, any
// places of the stop bytes and any set of one to three.
TEST(ByteRuns, PlainSpansAreTheBytesBeforeTheFirstStop)
{
    byte_source random(5);
    for (int n = 0; n < 20000; ++n) {
        std::string text = random.bytes(random.next() % 80, 1);
        for (std::size_t i = random.next() % 4; i > 0 && !text.empty(); --i)
            text[random.next() % text.size()] = "\n*#\0"[random.next() % 4];
        stop_bytes stops = n % 3 == 0 ? stop_bytes('#') : n % 3 == 1 ? stop_bytes('\n', '*') : stop_bytes('*', '\n', '#');
        std::size_t size = text.empty() ? 0 : random.next() % (text.size() + 1);
        std::size_t expected = 0;
        while (expected < size && text[expected] != '\0' && !stops.has(static_cast<unsigned char>(text[expected])))
            ++expected;
        ASSERT_EQ(plain_span(text.data(), size, stops), expected) << shown(text) << " size " << size;
    }
}

}  // namespace
