// Several calls of cpp_main in one process, through the shared library:
// nothing of one call reaches the next.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

#include "support.h"
#include "sjpp.h"

namespace {

// Runs the preprocessor several times within one process and checks that each call starts fresh.
// Every test writes its sources into dir, passes option lists through call(), and compares result,
// messages and output with exact text. Order matters: an earlier call sets up definitions, open
// constructs or a failure, and a later one would give different output if any of it survived.
// GoogleTest builds a new fixture, and so a new dir, for each test.
class RepeatedCalls : public ::testing::Test {
protected:
    job_result call(const std::vector<std::string> &args) { return call_sjpp_to_file(args, dir.file("out")); }
    std::string out() const { return "-o" + dir.file("out"); }
    std::string in(const char *name) const { return dir.file(name); }
    std::string marker(const char *name) const { return opening_marker(dir.file(name)); }

    scratch_tree dir;
};

TEST_F(RepeatedCalls, DefinitionsBarsAndDirectoriesDoNotCarryOver)
{
    ::mkdir(dir.file("inc").c_str(), 0700);
    dir.write("inc/h.h", "from inc\n");
    // -UBARRED keeps the #define of BARRED from taking effect, so the last line shows BARRED
    // unreplaced while OPT and SRC get values.
    dir.write("first.c", "#define SRC 1\n#define BARRED 2\n#include <h.h>\nOPT SRC BARRED\n");
    dir.write("second.c", "#define BARRED 3\nOPT SRC BARRED\n");
    dir.write("third.c", "#include <h.h>\n");

    job_result first = call({"-DOPT=o", "-UBARRED", "-I" + dir.file("inc"), out(), in("first.c")});
    ASSERT_EQ(first.result, 0) << first.err;
    EXPECT_EQ(first.output, marker("first.c") + "\r\n\r\n#line 1 \"" + dir.file("inc") + "\\h.h\"\r\nfrom inc\r\n#line 5 \"" +
                                dir.file("first.c") + "\"\r\no /* OPT */ 1 /* SRC */ BARRED\r\n");

    // Without -U the same name can be defined again, giving 3; OPT and SRC stay plain words.
    job_result second = call({out(), in("second.c")});
    ASSERT_EQ(second.result, 0) << second.err;
    EXPECT_EQ(second.output, marker("second.c") + "\r\nOPT SRC 3 /* BARRED */\r\n");

    // inc/h.h still exists, but no -I names its directory now, so the search must fail.
    job_result third = call({out(), in("third.c")});
    EXPECT_EQ(third.result, 1);
    EXPECT_EQ(third.err, "error [" + dir.file("third.c") + ":1]: Cannot open include file: h.h\r\n");
    EXPECT_FALSE(dir.exists("out"));
}

TEST_F(RepeatedCalls, UnfinishedStateOfOneRunDoesNotReachTheNext)
{
    // Each of these five inputs ends inside something unfinished, yet its call succeeds.
    dir.write("comment.c", "a /* open comment");
    dir.write("directive.c", "b\n#define X 1");
    dir.write("skipped.c", "#if 0\nhidden\n");
    dir.write("verbatim.c", "\"\"\"\nN");
    dir.write("string.c", "\"open");
    // N must become 1, which a leftover comment or false #if would prevent, and X must stay
    // unreplaced.
    dir.write("plain.c", "\"\"\"x\nN */ X\n");
    for (const char *first : {"comment.c", "directive.c", "skipped.c", "verbatim.c", "string.c"}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(call({out(), in(first)}).result, 0);
        job_result next = call({"-DN=1", out(), in("plain.c")});
        ASSERT_EQ(next.result, 0);
        EXPECT_EQ(next.output, marker("plain.c") + "\"\"\"x\r\n1 /* N */ */ X\r\n");
    }
}

TEST_F(RepeatedCalls, FailedCallsLeaveNothingBehind)
{
    dir.write("bad.c", "#define N 1\n#if 1\n#undef\n");
    dir.write("good.c", "N\n#endif\n");
    job_result bad = call({out(), in("bad.c")});
    EXPECT_EQ(bad.result, 1);
    EXPECT_EQ(bad.err, "error [" + dir.file("bad.c") + ":3]: Bad argument in #undef\r\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_FALSE(dir.exists("out"));
    job_result good = call({out(), in("good.c")});
    EXPECT_EQ(good.result, 1);  // the #if of the failed call is gone
    EXPECT_EQ(good.err, "error [" + dir.file("good.c") + ":2]: Unexpected #endif\r\n");
    job_result good_again = call({in("good.c"), "-o" + dir.file("out")});
    EXPECT_EQ(good_again.result, 1);
}

TEST_F(RepeatedCalls, CallsWithoutInputFailQuietly)
{
    // None of these argument lists names an input: the result is 1, without a message.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-DX=1"}, {"-o" + dir.file("out")}}) {
        job_result r = call(args);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(dir.exists("out"));
    }
    dir.write("x.c", "X\n");
    // With no -o, the text is expected in r.out.
    job_result r = call({in("x.c")});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.out, marker("x.c") + "X\r\n");  // -DX=1 of the earlier call is gone
}

}  // namespace
