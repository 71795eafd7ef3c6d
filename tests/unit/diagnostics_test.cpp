/*
 * Checks what report_error writes to standard error and that it sets error_flag, with and without
 * a file on the include stack. Position data such as current_line and error_line_offset is global,
 * so the fixture resets the run state before and after each test.
 */
#include <gtest/gtest.h>

#include "driver/run.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "support.h"

namespace {

class ReportError : public ::testing::Test {
protected:
    void SetUp() override { reset_run_state(); }
    void TearDown() override { reset_run_state(); }

    std::string report(const char *format, const char *argument)
    {
        ::testing::internal::CaptureStderr();
        report_error(format, argument);
        return ::testing::internal::GetCapturedStderr();
    }

    scratch_tree dir;
};

TEST_F(ReportError, WithoutFileShowsCurrentLine)
{
    EXPECT_EQ(report("Cannot open input file: %s", "x.c"), "error [1]: Cannot open input file: x.c\r\n");
    EXPECT_TRUE(error_flag);
}

TEST_F(ReportError, WithFileShowsTheTerminatorsLine)
{
    dir.write("a.h", "x");
    std::string name = dir.path() + "\\a.h";
    ASSERT_EQ(push_include_file(name.c_str()), push_result::pushed);
    current_line = 13;  // a directive on line 12 ended by its line feed
    // The expected 12 is one less than current_line; with error_line_offset at 0 further down, a
    // current_line of 12 is reported as it stands.
    EXPECT_EQ(report("Bad argument in %s", "#define"), "error [" + name + ":12]: Bad argument in #define\r\n");
    error_line_offset = 0;  // ended by a comment opener: nothing counted yet
    current_line = 12;
    EXPECT_EQ(report("Bad argument in %s", "#define"), "error [" + name + ":12]: Bad argument in #define\r\n");
}

TEST_F(ReportError, ArgumentsAreNotFormatsAndLongTextsStayWhole)
{
    // Only the format is expanded: the %d and %s inside the argument must come out as plain
    // characters.
    EXPECT_EQ(report("Cannot open include file: %s", "a%d%s.h"), "error [1]: Cannot open include file: a%d%s.h\r\n");
    std::string long_name(10000, 'x');
    EXPECT_EQ(report("Cannot open input file: %s", long_name.c_str()),
              "error [1]: Cannot open input file: " + long_name + "\r\n");
}

}  // namespace
