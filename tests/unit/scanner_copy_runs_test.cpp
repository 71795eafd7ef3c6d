// Runs of copied bytes: the one-byte copy rule of a start condition takes the
// plain bytes after its own into one match. The plain classes are checked
// against the rule table by running every byte through the scanner, and runs
// are checked against the one-byte reference (scanner_single_byte_input) at
// every kind of place where a run has to stop. Directive lines, whose plain
// bytes are taken straight from the top frame, are checked the same way.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "byte_class.h"
#include "driver/run.h"
#include "driver/test_switches.h"
#include "scanner/scanner.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "support.h"

namespace {

// A start condition with a one-byte copy rule, text that enters it from
// ordinary text, and the class of bytes its rule may take on.
struct copy_condition {
    const char *name;
    std::string opener;
    std::uint16_t plain;
};

const copy_condition copy_conditions[] = {
    {"INITIAL", "", byte_class::plain_in_text},
    {"BLOCK_COMMENT", "/*", byte_class::plain_in_block_comment},
    {"LINE_COMMENT", "//", byte_class::plain_in_line_comment},
    {"STRING_LITERAL", "\"", byte_class::plain_in_string},
    {"CHAR_LITERAL", "'", byte_class::plain_in_char},
    // Past the start of the block's first line, where every run is.
    {"VERBATIM", "\"\"\"\nx", byte_class::plain_in_verbatim},
};

// Leads back to ordinary text from every start condition, showing on the way
// which one it met (N is defined, so whether it is replaced tells) and at the
// end how many lines were counted.
const std::string probe = "\"\"\"N\"N'N*/N\n\"\"\"x\nN __LINE__\n";

// Plain bytes in every start condition that has a copy rule.
const std::string plain_everywhere = "!~ 0";

std::string byte_text(int b) { return std::string(1, static_cast<char>(b)); }

class CopyRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("main.c", "\n");
        dir.write("inc.h", "z");
    }
    void TearDown() override
    {
        scanner_single_byte_input = false;
        reset_run_state();
    }

    // A run just begun on main.c, with N defined as R.
    void start()
    {
        reset_run_state();
        option_define("N=R");
        ASSERT_EQ(push_include_file(main_c().c_str()), push_result::pushed);
    }

    // Scans what the include stack holds; returns what the scan wrote.
    std::string scan(bool one_byte)
    {
        output_text.clear();
        scanner_single_byte_input = one_byte;
        scanner_restart();
        scan_input();
        return std::string(output_text.view());
    }

    // Scans text (in the internal form, every byte as it is) in front of main.c.
    std::string scan_text(const std::string &text, bool one_byte)
    {
        start();
        push_include_text(text.c_str());
        return scan(one_byte);
    }

    // Reading one byte at a time, the scanner copies byte without reading what
    // follows it: the include file under the byte ends there, and the file's
    // return marker, written when the next byte is read, comes after the byte.
    bool copied_without_lookahead(const std::string &opener, const std::string &byte)
    {
        start();
        EXPECT_EQ(push_include_file(dir.file("inc.h").c_str()), push_result::pushed);
        char c;
        EXPECT_EQ(read_source(&c, 1), 1u);  // inc.h is used up; it goes at the next read
        push_include_text((opener + byte).c_str());
        std::string out = scan(true);
        std::string copied = opener + byte + "#line 2 \"" + main_c() + "\"";
        return out.compare(0, copied.size(), copied) == 0;
    }

    // The byte adds itself to the output and changes nothing else: the probe
    // after it comes out as it does without the byte.
    bool acts_as_a_copy(const std::string &opener, const std::string &byte)
    {
        std::string with = scan_text(opener + byte + probe, true);
        std::string without = scan_text(opener + probe, true);
        EXPECT_EQ(without.compare(0, opener.size(), opener), 0) << shown(without);
        return with == opener + byte + without.substr(opener.size());
    }

    // One job on main.c through cpp_main, output to a file (after any scan
    // of this test, whose state a job would otherwise inherit).
    job_result run_main(bool one_byte)
    {
        reset_run_state();
        scanner_single_byte_input = one_byte;
        job_result r = call_sjpp_to_file({"-o" + dir.file("out"), "-I" + dir.path(), "-DN=R", main_c()}, dir.file("out"));
        scanner_single_byte_input = false;
        return r;
    }

    void expect_same_job_both_ways()
    {
        job_result one = run_main(true);
        job_result runs = run_main(false);
        EXPECT_EQ(one.result, 0) << one.err;
        EXPECT_EQ(runs.result, 0) << runs.err;
        EXPECT_EQ(shown(runs.output), shown(one.output));
        EXPECT_EQ(runs.err, one.err);
    }

    std::string main_c() const { return dir.file("main.c"); }

    scratch_tree dir;
};

// A byte is in a start condition's plain class exactly when the scanner
// copies it alone there, deciding without looking further, and it leaves
// everything else as it was. 0x00 never reaches the scanner; it is flex's
// end-of-buffer mark and in no class.
TEST_F(CopyRuns, PlainClassesHoldTheBytesOnlyTheCopyRuleMatches)
{
    for (const copy_condition &c : copy_conditions) {
        EXPECT_FALSE(byte_class::has(0, c.plain)) << c.name;
        std::string measured, listed;
        for (int b = 1; b < 256; ++b) {
            std::string byte = byte_text(b);
            if (copied_without_lookahead(c.opener, byte) && acts_as_a_copy(c.opener, byte))
                measured += byte;
            if (byte_class::has(static_cast<unsigned char>(b), c.plain))
                listed += byte;
        }
        EXPECT_EQ(shown(listed), shown(measured)) << c.name;
    }
}

// A run starts at plain bytes and meets every byte value, followed by every
// byte value: it stops before each byte that can begin another rule.
TEST_F(CopyRuns, RunsStopBeforeEveryByteThatBeginsAnotherRule)
{
    for (const copy_condition &c : copy_conditions) {
        for (int b = 1; b < 256; ++b) {
            std::string text;
            for (int f = 1; f < 256; ++f)
                text += c.opener + plain_everywhere + byte_text(b) + byte_text(f) + probe;
            SCOPED_TRACE(std::string(c.name) + " then " + shown(byte_text(b)));
            std::string one = scan_text(text, true);
            std::string runs = scan_text(text, false);
            EXPECT_EQ(shown(runs), shown(one));
            if (one != runs)
                break;
        }
    }
}

// A run that reaches the end of the bytes the hook delivered (which never
// cross the end of pushed text) stops there; the bytes after it are read
// only when the next match needs them, whatever they begin.
TEST_F(CopyRuns, RunEndingAtTheEndOfTheBufferGoesOnAfterTheRefill)
{
    for (const copy_condition &c : copy_conditions) {
        for (int f = 1; f < 256; ++f) {
            SCOPED_TRACE(std::string(c.name) + " then " + shown(byte_text(f)));
            std::string after = byte_text(f) + probe;
            std::string before = c.opener + plain_everywhere;
            std::string out[2];
            for (bool one_byte : {true, false}) {
                start();
                push_include_text(after.c_str());
                push_include_text(before.c_str());
                out[one_byte] = scan(one_byte);
            }
            EXPECT_EQ(shown(out[false]), shown(out[true]));
        }
    }
    // And what comes out is the text as it was never split.
    start();
    push_include_text("*/ N");
    push_include_text("/* !~ ");
    EXPECT_EQ(shown(scan(false)), shown("/* !~ */ R /* N */\n"));
}

// An include file that ends inside a run, in each start condition, followed
// by each terminator an #include line can have: the return marker comes where
// the one-byte reference writes it, and the including file goes on alike.
TEST_F(CopyRuns, RunEndingAtAnIncludeFileEnd)
{
    for (const copy_condition &c : copy_conditions) {
        for (const char *terminator : {"\n", "/* N */ N\n", "// N\n"}) {
            SCOPED_TRACE(std::string(c.name) + " then " + shown(terminator));
            dir.write("inc.h", c.opener + plain_everywhere + " ;;" + plain_everywhere);
            dir.write("main.c", "#include \"inc.h\"" + std::string(terminator) + plain_everywhere + probe);
            expect_same_job_both_ways();
        }
    }
    dir.write("inc.h", "/* 1 + 2;");
    dir.write("main.c", "#include \"inc.h\"\n3 */ N\n");
    job_result r = run_main(false);
    EXPECT_EQ(shown(r.output), shown(opening_marker(main_c()) + opening_marker(dir.path() + "\\inc.h") +
                                     text_mode_write("/* 1 + 2;#line 3 \"" + main_c() + "\"\n3 */ R /* N */\n")));
}

// In a region that is skipped, runs keep only line feeds, like single
// bytes; lines are counted alike.
TEST_F(CopyRuns, SkippedRunsLeaveOnlyTheirLines)
{
    const std::string lines =
        "!~ 0 ;; 12 + 34\n"
        "/* !~ 0 \xA4\xA2 ;; */\n"
        "// !~ 0 \xA4\xA2 ;;\n"
        "\"!~ 0 \xA4\xA2 ;;\"\n"
        "'!~ 0 \xA4\xA2 ;;'\n"
        "\"\"\"\n!~ 0 \xA4\xA2 ;;\n\"\"\"\n";
    dir.write("main.c", "#if 0\n" + lines + "#endif\n" + lines + "N __LINE__\n");
    expect_same_job_both_ways();
    job_result r = run_main(false);
    EXPECT_EQ(shown(r.output), shown(opening_marker(main_c()) +
                                     text_mode_write(std::string(10, '\n') + lines + "R /* N */ 19\n")));
}

// Long random text in each start condition, with plain runs of every length,
// crosses the ends of the scanner's windows at places no test chose.
TEST_F(CopyRuns, LongTextGivesTheSameBytesAsSingleBytes)
{
    const std::vector<std::string> pieces = {"\n", "N", "__LINE__", "*/", "\"\"\"\n", "\"", "'", "\\", "/", "*"};
    byte_source random(7);
    for (const copy_condition &c : copy_conditions) {
        SCOPED_TRACE(c.name);
        std::string plain_bytes;
        for (int b = 1; b < 256; ++b)
            if (byte_class::has(static_cast<unsigned char>(b), c.plain))
                plain_bytes += byte_text(b);
        std::string text;
        while (text.size() < 200000) {
            text += c.opener;
            for (int piece = 0; piece < 20; ++piece) {
                unsigned length = random.next() % 64;
                for (unsigned i = 0; i < length; ++i)
                    text += plain_bytes[random.next() % plain_bytes.size()];
                unsigned pick = random.next() % (pieces.size() + 1);
                if (pick < pieces.size())
                    text += pieces[pick];
                else
                    text += byte_text(1 + static_cast<int>(random.next() % 255));
            }
            text += probe;
        }
        EXPECT_EQ(scan_text(text, false), scan_text(text, true));
    }
}

// Directive lines: a line of plain bytes, and the line's start, meet every
// byte value followed by every byte value (an unknown directive is copied,
// so its line shows), in pushed text and then in a file.
TEST_F(CopyRuns, DirectiveRunsStopBeforeEveryByteThatBeginsAnotherRule)
{
    for (int b = 1; b < 256; ++b) {
        std::string text;
        for (int f = 1; f < 256; ++f)
            text += "#x " + plain_everywhere + byte_text(b) + byte_text(f) + " N\n#" + byte_text(b) + byte_text(f) +
                    " N\n" + probe;
        SCOPED_TRACE(shown(byte_text(b)));
        std::string one = scan_text(text, true);
        std::string runs = scan_text(text, false);
        EXPECT_EQ(shown(runs), shown(one));
        if (one != runs)
            break;
    }
    dir.write("main.c", "#define D 1/2/*c*/ N\n#x a/b \\c\\\nd//e\nD\n#define E \x95\x5C\\\r\n/ E\r\nE\n");
    expect_same_job_both_ways();
    EXPECT_EQ(shown(run_main(false).output),
              shown(opening_marker(main_c()) +
                    text_mode_write("/*c*/ R /* N */\n\n#x a/b \\cd//e\n1/2 /* D */\n\n\n\x95\x5C/ E /* E */\n")));
}

// A directive line that an include file ends in the middle of, before each
// terminator the #include line can have: the return marker comes where the
// one-byte reference writes it, and the line is dispatched whole.
TEST_F(CopyRuns, DirectiveRunEndingAtAnIncludeFileEnd)
{
    for (const char *cut : {"#define D 1 ", "#define D 1 /", "#x \x88\x9F", "#define D \\"}) {
        for (const char *terminator : {"\n", "/* N */ N\n", "// N\n"}) {
            SCOPED_TRACE(shown(cut) + " then " + shown(terminator));
            dir.write("inc.h", cut);
            dir.write("main.c", "#include \"inc.h\"" + std::string(terminator) + "D N\n" + probe);
            expect_same_job_both_ways();
        }
    }
}

// Long random directive lines in a file, with every piece that ends a run or
// continues a line, give the one-byte reference's bytes and messages.
TEST_F(CopyRuns, LongDirectiveTextGivesTheSameBytesAsSingleBytes)
{
    const std::vector<std::string> pieces = {"/", "/*c*/", "//c\n", "\\", "\\\n", "\r\n", "\x95\x5C", "\x88\x9F",
                                             "\xB1", "\"", "'", "<", "#", "N", "\n"};
    const std::vector<std::string> starts = {"#define N", "#define M", "#x", "#undef M", "#if M", "#endif"};
    byte_source random(11);
    std::string text;
    while (text.size() < 100000) {
        text += starts[random.next() % starts.size()] + " ";
        for (int piece = 0; piece < 6; ++piece) {
            unsigned length = random.next() % 24;
            for (unsigned i = 0; i < length; ++i)
                text += plain_everywhere[random.next() % plain_everywhere.size()];
            text += pieces[random.next() % pieces.size()];
        }
        text += "\nN M\n";
    }
    dir.write("main.c", text);
    job_result one = run_main(true);
    job_result runs = run_main(false);
    EXPECT_EQ(runs.result, one.result);
    EXPECT_EQ(shown(runs.output), shown(one.output));
    EXPECT_EQ(runs.err, one.err);
}

}  // namespace
