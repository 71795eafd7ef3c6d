// Sizes near the 32-bit limits without 4 GiB of input: the line counter is
// set near its limit through the run's own state, conditions are given
// numbers past 2^32, and the scanner's buffer is held to a small limit so
// that a match outgrowing it takes the same path as one past a gigabyte.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "driver/run.h"
#include "driver/test_switches.h"
#include "scanner/scanner.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "source/source_buffer.h"
#include "support.h"

namespace {

class Limits : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("out");
        target = t.file("out/out.txt");
    }
    void TearDown() override
    {
        scanner_buffer_limit = default_scanner_buffer_limit;
        source_read_limit = SIZE_MAX;
    }

    scratch_tree t;
    std::string target;
};

TEST_F(Limits, LineNumbersGoPastTwoToTheThirtyOne)
{
    t.write("h.h", "__LINE__\n");
    t.write("m.c", "__LINE__\n__LINE__\n__LINE__\n#include \"" + t.file("h.h") + "\"\n__LINE__ #endif\n");

    // One run as the driver makes it, with the counter moved on as if the
    // file had 2^31 - 3 lines before these.
    reset_run_state();
    ASSERT_EQ(push_include_file(t.file("m.c").c_str()), push_result::pushed);
    current_line = INT32_MAX - 1;
    ::testing::internal::CaptureStderr();
    scanner_restart();
    scan_input();
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string text(output_text.view());
    bool failed = error_flag;
    reset_run_state();

    EXPECT_EQ(text, "#line 1 \"" + t.file("m.c") + "\"\n2147483646\n2147483647\n2147483648\n#line 1 \"" + t.file("h.h") +
                        "\"\n1\n#line 2147483651 \"" + t.file("m.c") + "\"\n2147483650 \n");
    EXPECT_EQ(err, "error [" + t.file("m.c") + ":2147483650]: Unexpected #endif\r\n");
    EXPECT_TRUE(failed);
}

TEST_F(Limits, ConditionNumbersWrapModuloTwoToTheThirtyTwo)
{
    const std::vector<std::string> numbers = {"4294967295", "4294967296",           "4294967297",
                                              "2147483647", "2147483648",           "18446744073709551616",
                                              "8589934592", "99999999999999999999999999999999"};
    std::string text, expected = opening_marker(t.file("m.c"));
    for (const std::string &n : numbers) {
        std::uint32_t value = 0;
        for (char c : n)
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
        text += "#if " + n + "\n" + "t" + n + "\n#else\nf" + n + "\n#endif\n";
        expected += "\r\n" + std::string(value ? "t" + n : "") + "\r\n\r\n" + std::string(value ? "" : "f" + n) + "\r\n\r\n";
    }
    // And through a name, as a -D value.
    text += "#if N\nyes\n#endif\n";
    expected += "\r\n\r\n\r\n";
    t.write("m.c", text);
    call_result r = call_sjpp({"-DN=4294967296", "-o" + target, t.file("m.c")});
    ASSERT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(read_file(target), expected);
}

TEST_F(Limits, BufferLimitKeepsTheScannersIntArithmeticInRange)
{
    // flex doubles the capacity in an int and adds 2 before it asks.
    EXPECT_LE(2 * default_scanner_buffer_limit + 2, static_cast<std::size_t>(INT_MAX));
    // A capacity the buffer reaches growing from 16384 is allowed up to 512 MiB.
    EXPECT_GE(default_scanner_buffer_limit, std::size_t(1) << 29);
}

TEST_F(Limits, MatchOutgrowingTheBufferFailsCleanly)
{
    const std::string sentinel = "earlier output\n";
    const std::string two_mib(2u << 20, 'q');
    t.write("ident.c", two_mib + "\n");
    t.write("verbatim.c", "\"\"\"" + std::string(2u << 20, ' ') + "\n\"\"\"\n");
    t.write("short.c", std::string(700000, 'r') + "\n");

    scanner_buffer_limit = 1u << 20;
    for (const char *name : {"ident.c", "verbatim.c", "ident.c"}) {
        SCOPED_TRACE(name);
        write_file(target, sentinel);
        call_result r = call_sjpp({"-o" + target, t.file(name)});
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\r\n");
        EXPECT_EQ(read_file(target), sentinel);
        EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});

        // The next run makes a new buffer and grows it up to the limit.
        r = call_sjpp({"-o" + target, t.file("short.c")});
        ASSERT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(read_file(target), unchanged_output(t.file("short.c"), std::string(700000, 'r') + "\n"));
    }

    scanner_buffer_limit = default_scanner_buffer_limit;
    call_result r = call_sjpp({"-o" + target, t.file("ident.c")});
    ASSERT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(read_file(target), unchanged_output(t.file("ident.c"), two_mib + "\n"));
    EXPECT_FALSE(leak_check_found_leaks());
}

// The limit is on the bytes read past the start of the match being decided,
// the byte that decides it included, in one frame or across a frame's end:
// with 4096, an identifier of 4095 bytes and its line feed fit, and three
// quotes with 4092 blanks and their line feed; one byte more is too many.
// So too when reads end every few bytes, where the match goes on in the carry.
TEST_F(Limits, LimitCountsTheBytesReadToDecideAMatch)
{
    const std::size_t limit = 4096;
    const std::string main_c = t.file("m.c"), i_h = t.file("i.h");
    const std::string includes = "#include \"" + i_h + "\"\n\"\"\"\n";
    auto identifier = [](std::size_t n) { return std::string(n, 'q'); };
    auto blanks = [](std::size_t n) { return "\"\"\"" + std::string(n, ' '); };
    // After i.h, main.c's pushed line feed ends its last match.
    auto after_include = [&](const std::string &text) {
        return opening_marker(main_c) + opening_marker(i_h) + "#line 3 \"" + main_c + "\"" + text + "\r\n\"\"\"\r\n";
    };
    const struct {
        std::string main, included;  // included empty: main.c alone
        bool fits;
        std::string output;
    } rows[] = {
        {identifier(limit - 1) + "\n", "", true, unchanged_output(main_c, identifier(limit - 1) + "\n")},
        {identifier(limit) + "\n", "", false, ""},
        {blanks(limit - 4) + "\n\"\"\"\n", "", true, unchanged_output(main_c, blanks(limit - 4) + "\n\"\"\"\n")},
        {blanks(limit - 3) + "\n\"\"\"\n", "", false, ""},
        {includes, blanks(limit - 4), true, after_include(blanks(limit - 4))},
        {includes, blanks(limit - 3), false, ""},
        {"#include \"" + i_h + "\"\n", identifier(limit - 1), true,
         opening_marker(main_c) + opening_marker(i_h) + "#line 3 \"" + main_c + "\"" + identifier(limit - 1) + "\r\n"},
        {"#include \"" + i_h + "\"\n", identifier(limit), false, ""},
    };
    scanner_buffer_limit = limit;
    for (std::size_t reads : {SIZE_MAX, std::size_t{7}}) {
        for (const auto &row : rows) {
            SCOPED_TRACE(shown(row.main.substr(0, 20)) + " with i.h " + shown(row.included.substr(0, 20)) + ", " +
                         std::to_string(row.main.size()) + " and " + std::to_string(row.included.size()) +
                         " bytes, reads of at most " + std::to_string(reads));
            source_read_limit = reads;
            t.write("m.c", row.main);
            t.write("i.h", row.included.empty() ? "unused" : row.included);
            write_file(target, "earlier output\n");
            call_result r = call_sjpp({"-o" + target, main_c});
            if (row.fits) {
                EXPECT_EQ(r.result, 0);
                EXPECT_EQ(r.err, "");
                EXPECT_TRUE(read_file(target) == row.output) << shown(read_file(target).substr(0, 200));
            } else {
                EXPECT_EQ(r.result, 1);
                EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\r\n");
                EXPECT_EQ(read_file(target), "earlier output\n");
            }
        }
    }
    source_read_limit = SIZE_MAX;
}

TEST_F(Limits, ReadsTakeCountsBeyondAnyInt)
{
    std::unique_ptr<source_buffer> text = make_source_text("abc#d");
    char destination[8] = {};
    EXPECT_EQ(text->read(destination, SIZE_MAX), 5u);
    EXPECT_EQ(std::string(destination, 5), "abc#d");
    EXPECT_EQ(text->read(destination, SIZE_MAX), 0u);

    // The same through the include stack, with a run stopping at '#'.
    t.write("m.c", "xy#z");
    reset_run_state();
    ASSERT_EQ(push_include_file(t.file("m.c").c_str()), push_result::pushed);
    EXPECT_EQ(read_source_run(destination, SIZE_MAX, stop_bytes('#')), 2u);
    EXPECT_EQ(read_source(destination, SIZE_MAX), 2u);
    EXPECT_EQ(std::string(destination, 2), "#z");
    EXPECT_EQ(read_source(destination, SIZE_MAX), 0u);
    EXPECT_TRUE(include_stack.empty());
    reset_run_state();
}

}  // namespace
