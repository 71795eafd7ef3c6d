/*
 * Checks the stack of input frames that the scanner reads from: files, and pushed-back text laid
 * over them. Pushing a file writes an opening #line marker to output_text and restarts
 * current_line at 1. Reads drain the top frame first, and a used-up file gives way to the frame
 * below, restoring its line and writing a return marker. The stack, output_text and current_line
 * are shared by the whole program, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "driver/run.h"
#include "driver/test_switches.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "support.h"

namespace {

class IncludeStack : public ::testing::Test {
protected:
    void SetUp() override { reset_run_state(); }
    void TearDown() override { reset_run_state(); }

    // Reads the whole input one byte at a time, noting current_line after each byte.
    std::string read_all(std::vector<long long> *lines = nullptr)
    {
        std::string text;
        char c;
        // One byte a call, so that each noted line belongs to one byte; the read that drops a
        // used-up frame also returns the next frame's byte.
        while (read_source(&c, 1) == 1) {
            text += c;
            if (lines)
                lines->push_back(current_line);
        }
        return text;
    }

    // Destroyed with the fixture object, after TearDown has reset the run state.
    scratch_tree dir;
};

TEST_F(IncludeStack, OpeningMarkerNamesPathAsGiven)
{
    dir.write("a.h", "x");
    // The backslash must still lead to the file, and the marker must show it neither changed nor
    // doubled.
    std::string path = dir.path() + "\\a.h";
    ASSERT_EQ(push_include_file(path.c_str()), push_result::pushed);
    EXPECT_EQ(output_text.view(), "#line 1 \"" + path + "\"\n");
    EXPECT_EQ(current_line, 1);
    EXPECT_EQ(current_file_name(), path);
}

// An #include on line 5: the scanner has counted its line feed (6) and pushed it back.
TEST_F(IncludeStack, ReturnMarkerCarriesRestoredLinePlusOne)
{
    dir.write("main.c", "ab");
    dir.write("inc.h", "x");
    std::string main_c = dir.file("main.c"), inc_h = dir.file("inc.h");
    ASSERT_EQ(push_include_file(main_c.c_str()), push_result::pushed);
    // The value set here is saved by the pushes that follow and comes back once inc.h is used up:
    // 6 restored, 7 in the marker.
    current_line = 6;
    push_include_text("\n");
    ASSERT_EQ(push_include_file(inc_h.c_str()), push_result::pushed);
    EXPECT_EQ(current_line, 1);

    std::vector<long long> lines;
    EXPECT_EQ(read_all(&lines), "x\nab");
    // The return marker ends without a line feed, unlike the opening ones, and main.c, the bottom
    // file, writes none when it ends.
    EXPECT_EQ(output_text.view(), "#line 1 \"" + main_c + "\"\n#line 1 \"" + inc_h + "\"\n#line 7 \"" + main_c + "\"");
    // After x the file is removed (6 restored); after the pushed line feed the text frame (6 again).
    EXPECT_EQ(lines, (std::vector<long long>{1, 6, 6, 6}));
    EXPECT_TRUE(include_stack.empty());
}

TEST_F(IncludeStack, TextFrameTakesNameOfFileBelowAndWritesNoMarker)
{
    dir.write("main.c", "z");
    ASSERT_EQ(push_include_file(dir.file("main.c").c_str()), push_result::pushed);
    push_include_text("//");
    EXPECT_EQ(current_file_name(), dir.file("main.c"));
    // Drops main.c's opening marker, so that anything left would come from the text frame.
    output_text.clear();
    EXPECT_EQ(read_all(), "//z");
    EXPECT_EQ(output_text.view(), "");
}

// An included file whose last line includes another: both return markers,
// each naming the file below it.
TEST_F(IncludeStack, EachUsedUpFileWritesItsOwnMarker)
{
    dir.write("a", "1");
    dir.write("b", "2");
    dir.write("c", "3");
    ASSERT_EQ(push_include_file(dir.file("a").c_str()), push_result::pushed);
    current_line = 8;
    ASSERT_EQ(push_include_file(dir.file("b").c_str()), push_result::pushed);
    char c;
    // Takes b's only byte, yet b stays on the stack until a later read finds it used up.
    ASSERT_EQ(read_source(&c, 1), 1u);
    EXPECT_EQ(c, '2');
    current_line = 4;
    push_include_text("\n");
    ASSERT_EQ(push_include_file(dir.file("c").c_str()), push_result::pushed);
    output_text.clear();
    EXPECT_EQ(read_all(), "3\n1");
    EXPECT_EQ(output_text.view(), "#line 5 \"" + dir.file("b") + "\"#line 9 \"" + dir.file("a") + "\"");
}

TEST_F(IncludeStack, RefusalsChangeNothing)
{
    dir.write("empty", "");
    dir.write("ctrl_z", "\x1A" "text");
    // Differs from the 1 that a successful push would set, so a refused push that touched the line
    // would show.
    current_line = 42;
    for (std::string path : {dir.file("missing"), dir.file("empty"), dir.file("ctrl_z"), dir.path(), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_NE(push_include_file(path.c_str()), push_result::pushed);
    }
    EXPECT_EQ(push_include_file(dir.file("empty").c_str()), push_result::empty);
    EXPECT_EQ(push_include_file(dir.file("missing").c_str()), push_result::cannot_open);
    push_include_text("\n");  // ignored on an empty stack
    EXPECT_TRUE(include_stack.empty());
    EXPECT_EQ(output_text.view(), "");
    EXPECT_EQ(current_line, 42);
}

TEST_F(IncludeStack, HoldsAtMost1024Frames)
{
    dir.write("f", "x");
    ASSERT_EQ(push_include_file(dir.file("f").c_str()), push_result::pushed);
    // Adds 1022 text frames to the one file, making 1023.
    for (int i = 1; i < 1023; ++i)
        push_include_text("\n");
    ASSERT_EQ(include_stack.size(), 1023u);
    ASSERT_EQ(push_include_file(dir.file("f").c_str()), push_result::pushed);  // the 1024th
    EXPECT_EQ(push_include_file(dir.file("f").c_str()), push_result::stack_full);
    // This push returns no result, so only the unchanged size shows that a full stack drops the
    // text.
    push_include_text("\n");
    EXPECT_EQ(include_stack.size(), 1024u);
}

TEST_F(IncludeStack, ReadsStopAtFrameEnds)
{
    dir.write("f", "tail");
    ASSERT_EQ(push_include_file(dir.file("f").c_str()), push_result::pushed);
    push_include_text("ab#cd");
    char buffer[16];
    EXPECT_EQ(read_source_run(buffer, sizeof buffer, stop_bytes('#')), 2u);  // stops before '#'
    // Zero here means that a stop byte is next; a plain read_source must take it before runs can
    // go on.
    EXPECT_EQ(read_source_run(buffer, sizeof buffer, stop_bytes('#')), 0u);
    EXPECT_EQ(read_source(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(read_source_run(buffer, sizeof buffer, stop_bytes('#')), 2u);
    EXPECT_EQ(std::string(buffer, 2), "cd");
    EXPECT_EQ(read_source_run(buffer, sizeof buffer, stop_bytes('#')), 0u);  // never crosses into the file
    EXPECT_EQ(include_stack.size(), 2u);
}

// Far longer than any fixed marker buffer would hold.
TEST_F(IncludeStack, LongNamesReachMarkersWhole)
{
    dir.write("f", "x");
    std::string long_path = dir.path();
    // Each "/." names the same directory again, so the path grows while still leading to f.
    while (long_path.size() < 3000)
        long_path += "/.";
    long_path += "/f";
    ASSERT_EQ(push_include_file(long_path.c_str()), push_result::pushed);
    EXPECT_EQ(output_text.view(), "#line 1 \"" + long_path + "\"\n");
    output_text.clear();
    push_include_text("\n");
    ASSERT_EQ(push_include_file(long_path.c_str()), push_result::pushed);
    output_text.clear();
    char c;
    ASSERT_EQ(read_source(&c, 1), 1u);
    // The first read took x; this one finds the upper file used up, writes the marker with 1 + 1,
    // and returns the line feed.
    ASSERT_EQ(read_source(&c, 1), 1u);
    EXPECT_EQ(output_text.view(), "#line 2 \"" + long_path + "\"");
}

}  // namespace
