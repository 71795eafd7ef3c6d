#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/test_switches.h"
#include "source/include_stack.h"
#include "sjpp.h"
#include "support.h"

namespace {

// Where two long texts first differ, with some bytes of each around it; empty when they are the same.
std::string first_difference(const std::string &a, const std::string &b)
{
    if (a == b)
        return "";
    std::size_t at = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
    std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": " + shown(a.substr(from, 80)) + " against " + shown(b.substr(from, 80));
}

class ScannerRuns : public ::testing::Test {
protected:
    void TearDown() override
    {
        scanner_single_byte_input = false;
        source_read_limit = SIZE_MAX;
    }

    // Runs one job on main.c in the scratch directory, output to a file.
    job_result run(std::vector<std::string> options = {})
    {
        std::vector<std::string> args{"-o" + dir.file("out")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir.file("main.c"));
        return call_sjpp_to_file(args, dir.file("out"));
    }

    std::string marker() const { return opening_marker(dir.file("main.c")); }

    scratch_tree dir;
};


// Every byte value in every start condition is matched by a rule and copied.
TEST_F(ScannerRuns, EveryByteInEveryStartConditionIsCopied)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != 0x1A && b != '\r')
            bytes += static_cast<char>(b);
    const char *openers[] = {"", "\"", "'", "/*", "//", "\"\"\"\n", "#x"};
    for (bool single : {true, false}) {
        scanner_single_byte_input = single;
        for (const char *opener : openers) {
            SCOPED_TRACE(std::string(opener) + (single ? " one byte" : " runs"));
            std::string text = std::string(opener) + bytes + "\n";
            dir.write("main.c", text);
            job_result r = run();
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(shown(r.output), shown(marker() + text_mode_write(text)));
        }
    }
}

// The byte-at-a-time hook and the run-delivering hook give the same bytes.
TEST_F(ScannerRuns, RunsOfInputGiveTheSameBytesAsSingleBytes)
{
    dir.write("inc.h", "int N_in = N; /* open");
    dir.write("id.h", "tail_identifier");
    dir.write("file.h", "__FILE__");
    dir.write("line.h", "x __LINE__");
    dir.write("slash.h", "a /");
    dir.write("dir.h", "#define LATE 1");
    dir.write("str.h", "\"open string");
    dir.write("verb.h", "\"\"\"\nverbatim N");
    const char *inputs[] = {
        "#define N 10\nint a = N; // N\n#include \"inc.h\"\n*/ N\n",
        "#include \"id.h\"\nnext\n#include \"file.h\"\n#include \"line.h\"\n",
        "#include \"slash.h\"\n/ N\n#include \"dir.h\"\nLATE\n#include \"str.h\"\nN\n",
        "#include \"verb.h\"\n\"\"\"\nN\n#if 0\nN\n#else\nN\n#endif\n",
        "#define A 1 /* c */ A\n#define B 2 // x\nB\n# x \\\ncontinued\nA B\n",
        "a#define Q q\nQ#undef Q\nQ\n\"#\" '#' /*#*/ //#\n#",
        "#include \"id.h\" /* after */ N\n#include \"id.h\" // after\nN __LINE__",
        "__FILE__ __LINE__ $N N$ 12N N\xA4\xA2 \xA4\xA2N",
    };
    for (const char *input : inputs) {
        SCOPED_TRACE(shown(input));
        dir.write("main.c", input);
        scanner_single_byte_input = true;
        job_result one = run({"-I" + dir.path()});
        scanner_single_byte_input = false;
        job_result runs = run({"-I" + dir.path()});
        EXPECT_EQ(one.result, runs.result);
        EXPECT_EQ(shown(one.output), shown(runs.output));
        EXPECT_EQ(one.err, runs.err);
        EXPECT_FALSE(one.output.empty());
    }
}

// An included file's end ends what the scanner can see in every mode, and
// with single bytes so does every byte. A match that no further byte could lengthen is acted on before
// the next byte is taken, so the included file is left (return marker, line
// counter) only after its last match's action; a match that could go on is
// decided after the file is left, so the marker comes first.
TEST_F(ScannerRuns, LastMatchOfAnIncludedFileIsActedOnBeforeTheFileIsLeft)
{
    struct {
        const char *included;       // the included file, no final line feed unless shown
        const char *before_marker;  // what it gives before the return marker
        const char *after_marker;   // then the rest of main.c
    } cases[] = {
        // ordinary text
        {"a;", "a;", "\n1 /* N */ 2 X\n"},
        {"a\n", "a\n", "\n1 /* N */ 2 X\n"},
        {"a\"", "a", "\"\n1 /* N */ 2 X\n"},
        {"a'", "a'", "\n1 /* N */ 2 X\n"},
        {"a/*", "a/*", "\nN __LINE__ X\n"},
        {"a//", "a//", "\n1 /* N */ 2 X\n"},
        {"a#", "a", "#\n1 /* N */ 2 X\n"},
        {"\"\"\"\n", "\"\"\"\n", "\nN __LINE__ X\n"},
        {"\"\"\" \t\n", "\"\"\" \t\n", "\nN __LINE__ X\n"},
        {"a N", "a ", "1 /* N */\n1 /* N */ 2 X\n"},
        // a directive line
        {"#define X 1\n", "\n", "\n1 /* N */ 2 1 /* X */\n"},
        {"#define X 1/*", "/*", "\nN __LINE__ X\n"},
        {"#define X 1//", "//", "\n1 /* N */ 2 1 /* X */\n"},
        {"#define X 1\\\n", "\n", "\n1 /* N */ 2 1 /* X */\n"},
        {"#define X 1;", "", "\n1 /* N */ 2 1; /* X */\n"},
        {"#define X 1 ", "", "\n1 /* N */ 2 1 /* X */\n"},
        // block comment
        {"/* a */", "/* a */", "\n1 /* N */ 2 X\n"},
        {"/* a\n", "/* a\n", "\nN __LINE__ X\n"},
        {"/* a;", "/* a;", "\nN __LINE__ X\n"},
        {"/* a*", "/* a", "*\nN __LINE__ X\n"},
        // line comment
        {"// a\n", "// a\n", "\n1 /* N */ 2 X\n"},
        {"// a;", "// a;", "\n1 /* N */ 2 X\n"},
        // string literal
        {"\"a\"", "\"a\"", "\n1 /* N */ 2 X\n"},
        {"\"a\\\\", "\"a\\\\", "\n1 /* N */ 2 X\n"},
        {"\"a\\\"", "\"a\\\"", "\n1 /* N */ 2 X\n"},
        {"\"a\n", "\"a\n", "\n1 /* N */ 2 X\n"},
        {"\"a;", "\"a;", "\n1 /* N */ 2 X\n"},
        {"\"a\\", "\"a", "\\\n1 /* N */ 2 X\n"},
        // character literal
        {"'a'", "'a'", "\n1 /* N */ 2 X\n"},
        {"'a\\\\", "'a\\\\", "\n1 /* N */ 2 X\n"},
        {"'a\\'", "'a\\'", "\n1 /* N */ 2 X\n"},
        {"'a\n", "'a\n", "\n1 /* N */ 2 X\n"},
        {"'a;", "'a;", "\n1 /* N */ 2 X\n"},
        {"'a\\", "'a", "\\\n1 /* N */ 2 X\n"},
        // verbatim block: three quotes close it only at the start of a line
        {"\"\"\"\nv\n\"\"\"", "\"\"\"\nv\n\"\"\"", "\n1 /* N */ 2 X\n"},
        {"\"\"\"\nv\n", "\"\"\"\nv\n", "\nN __LINE__ X\n"},
        {"\"\"\"\nv;", "\"\"\"\nv;", "\nN __LINE__ X\n"},
        {"\"\"\"\nv\"", "\"\"\"\nv\"", "\nN __LINE__ X\n"},
        {"\"\"\"\nv\n\"\"", "\"\"\"\nv\n", "\"\"\nN __LINE__ X\n"},
        {"\"\"\"\nv\n\"", "\"\"\"\nv\n", "\"\nN __LINE__ X\n"},
    };
    dir.write("main.c", "#include \"inc.h\"\nN __LINE__ X\n");
    for (const auto &c : cases) {
        dir.write("inc.h", c.included);
        std::string expected = marker() + opening_marker(dir.path() + "\\inc.h") +
                               text_mode_write(c.before_marker + std::string("#line 3 \"") + dir.file("main.c") +
                                               "\"" + c.after_marker);
        for (bool single : {true, false}) {
            SCOPED_TRACE(shown(c.included) + (single ? " one byte" : " runs"));
            scanner_single_byte_input = single;
            job_result r = run({"-DN=1", "-I" + dir.path()});
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(shown(r.output), shown(expected));
        }
    }
}

// A '#' ends the match before it in every start condition, and the '#'
// itself is decided without reading. A directive starts only after the '#'
// has been acted on, and nothing after its terminator has been taken when it
// is dispatched.
TEST_F(ScannerRuns, MatchesBeforeANumberSignAreActedOnBeforeItIsRead)
{
    struct {
        const char *input;
        const char *expected;  // after the opening marker
    } cases[] = {
        // ordinary text
        {"a;#define Y 1\nY\n", "a;\n1 /* Y */\n"},
        {"a\n#define Y 1\nY\n", "a\n\n1 /* Y */\n"},
        {"\"a\"#define Y 1\nY\n", "\"a\"\n1 /* Y */\n"},
        {"'a'#define Y 1\nY\n", "'a'\n1 /* Y */\n"},
        {"__LINE__#define Y 1\nY\n", "1\n1 /* Y */\n"},
        {"N#define Y 1\nY\n", "1 /* N */\n1 /* Y */\n"},
        {"a/#define Y 1\nY\n", "a/\n1 /* Y */\n"},
        {"/* a */#define Y 1\nY\n", "/* a */\n1 /* Y */\n"},
        {"// a\n#define Y 1\nY\n", "// a\n\n1 /* Y */\n"},
        {"##define Y 1\nY\n", "##define Y 1\nY\n"},
        {"#\n#\n#define Y 1\nY#undef Y\nY\n", "#\n#\n\n1 /* Y */\nY\n"},
        // comments, literals and verbatim blocks hold a '#' as text
        {"/* a #define Y 1\n*/Y\n", "/* a #define Y 1\n*/Y\n"},
        {"/* a\n#define Y 1\n*/Y\n", "/* a\n#define Y 1\n*/Y\n"},
        {"/* a*#define Y 1\n*/Y\n", "/* a*#define Y 1\n*/Y\n"},
        {"// a #define Y 1\nY\n", "// a #define Y 1\nY\n"},
        {"\"a #define Y 1\nY\n", "\"a #define Y 1\nY\n"},
        {"\"a\\\\#define Y 1\nY\n", "\"a\\\\#define Y 1\nY\n"},
        {"\"a\\\"#define Y 1\nY\n", "\"a\\\"#define Y 1\nY\n"},
        {"\"a\\#define Y 1\nY\n", "\"a\\#define Y 1\nY\n"},
        {"'a #define Y 1\nY\n", "'a #define Y 1\nY\n"},
        {"'a\\\\#define Y 1\nY\n", "'a\\\\#define Y 1\nY\n"},
        {"'a\\'#define Y 1\nY\n", "'a\\'#define Y 1\nY\n"},
        {"\"\"\"\nv #define Y 1\n\"\"\"Y\n", "\"\"\"\nv #define Y 1\n\"\"\"Y\n"},
        {"\"\"\"\n\"\"#define Y 1\n\"\"\"Y\n", "\"\"\"\n\"\"#define Y 1\n\"\"\"Y\n"},
        {"\"\"\"\n#define Y 1\n\"\"\"#define Y 1\nY\n", "\"\"\"\n#define Y 1\n\"\"\"\n1 /* Y */\n"},
        // inside a directive line
        {"#define Z 2 #x\nZ\n", "\n2 #x /* Z */\n"},
        {"#define Z 2\n#define Y 1\nY Z\n", "\n\n1 /* Y */ 2 /* Z */\n"},
        {"#define Z 2/*#*/Z\n", "/*#*/2 /* Z */\n"},
        {"#define Z 2//#\nZ\n", "//#\n2 /* Z */\n"},
        {"#define Z 2 \\\n#define Y 1\nY Z\n", "\n\nY 2 #define Y 1 /* Z */\n"},
        {"#define Z 3\\#\nZ\n", "\n3\\# /* Z */\n"},
    };
    for (const auto &c : cases) {
        dir.write("main.c", c.input);
        for (bool single : {true, false}) {
            SCOPED_TRACE(shown(c.input) + (single ? " one byte" : " runs"));
            scanner_single_byte_input = single;
            job_result r = run({"-DN=1"});
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(shown(r.output), shown(marker() + text_mode_write(c.expected)));
        }
    }
}

// Identifiers and blank runs far longer than the scanner's buffer come through whole.
TEST_F(ScannerRuns, LongMatchesComeThroughWhole)
{
    std::string identifier(300000, 'x');
    std::string blanks = "\"\"\"" + std::string(300000, ' ');
    for (const std::string &text : {identifier, identifier + "\n", blanks, blanks + "\nv\n\"\"\"\n"}) {
        dir.write("main.c", text);
        job_result r = run();
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.output.size(), marker().size() + text_mode_write(text).size());
        EXPECT_EQ(r.output, marker() + text_mode_write(text));
    }
}

// A match that goes on over many refills (reads cut short make one every
// few bytes) and then reaches the end of an included file: wherever the
// refills fall, it is decided where the one-byte reference decides it, the
// return marker comes at the same place, and the match comes out whole.
TEST_F(ScannerRuns, LongMatchesOverManyRefillsEndWhereSingleBytesEnd)
{
    const std::string blanks(5000, ' ');
    const std::string includes[] = {
        std::string(5000, 'x'),             // an identifier up to the file's end
        "\"\"\"" + blanks,                  // a verbatim opening that goes on into main.c
        "\"\"\"" + blanks + ";",            // and one given up inside the file
        "\"\"\"" + blanks + "\n",           // and one that ends inside it
        "#define L " + std::string(5000, 'y'),
    };
    dir.write("main.c", "#include \"inc.h\"\nN __LINE__ X\n\"\"\"\n");
    for (const std::string &included : includes) {
        dir.write("inc.h", included);
        scanner_single_byte_input = true;
        job_result one = run({"-DN=1", "-I" + dir.path()});
        scanner_single_byte_input = false;
        EXPECT_EQ(one.result, 0) << one.err;
        for (std::size_t limit : {std::size_t(3), std::size_t(7), std::size_t(1000), SIZE_MAX}) {
            SCOPED_TRACE(shown(included.substr(0, 12)) + " in reads of at most " + std::to_string(limit));
            source_read_limit = limit;
            job_result cut = run({"-DN=1", "-I" + dir.path()});
            EXPECT_EQ(cut.result, one.result);
            EXPECT_EQ(cut.err, one.err);
            EXPECT_TRUE(cut.output == one.output) << first_difference(cut.output, one.output);
        }
        source_read_limit = SIZE_MAX;
    }
}

// Random text of tokens that end, or need a byte more to end, in every start
// condition, in reads of a few bytes: refills fall inside and between
// matches of every kind, and each run gives the one-byte reference's bytes.
TEST_F(ScannerRuns, RandomTextInShortReadsGivesTheSameBytesAsSingleBytes)
{
    const std::vector<std::string> pieces = {"abc", "x", "__FILE__", "__LINE_", "N", "\"\"\"", "\"\"", "\"", "'",
                                             " ", "   ", "\t", ";", "\n", "/*", "*/", "*", "/", "//", "\\", "#x N\n",
                                             "#define M 1\n", "M", "\x88\x9F", "\x82", "12"};
    byte_source random(23);
    for (int n = 0; n < 300; ++n) {
        // A match that needs a refill, then one that needs one more.
        std::string text = n == 0 ? "012345ab" "c;\"\"\"  " "\n" : "";
        while (text.size() < 400)
            text += pieces[random.next() % pieces.size()];
        dir.write("main.c", text);
        // Defined prefixes show an identifier cut short.
        const std::vector<std::string> names = {"-DN=1", "-Dabc=A", "-Dab=B", "-Da=C", "-Dx=X"};
        scanner_single_byte_input = true;
        job_result one = run(names);
        scanner_single_byte_input = false;
        for (std::size_t limit : {2, 3, 5, 8}) {
            SCOPED_TRACE(shown(text) + " in reads of at most " + std::to_string(limit));
            source_read_limit = limit;
            job_result cut = run(names);
            ASSERT_EQ(cut.result, one.result);
            ASSERT_EQ(cut.err, one.err);
            ASSERT_EQ(first_difference(cut.output, one.output), "");
        }
        source_read_limit = SIZE_MAX;
    }
}

// Shift_JIS files whose characters, line ends, 0x1A and zero bytes, and
// file ends fall on every edge between the hook's reads: each run with reads
// cut short gives the bytes and messages of the one-byte hook.
TEST_F(ScannerRuns, EveryReadEdgeGivesTheSameBytesAsSingleBytes)
{
    using namespace std::string_literals;
    dir.write("kanji.h", "\x88\x9F\x82\xA0");                   // ends on a character
    dir.write("lead.h", "ab\x82");                              // ends on a lone lead byte
    dir.write("crlf.h", "x\r\n\x95\x5C\r\n");
    dir.write("ctrlz.h", "in \x88\x9F\x1A" "hidden\r\n#error no\n");
    dir.write("zero.h", "in \xFB\xFC\0hidden\n#error no\n"s);
    dir.write("id.h", "\xB1\xB2tail\x88\x9F");                   // an identifier running to the end
    dir.write("cr.h", "x\r");
    dir.write("cut.h", "#define S 1 /");                       // a directive line cut by the file end
    dir.write("pragma.h", "#pragma \x88\x9F\x95\x5C");
    dir.write("quotes.h", "x \"\"");                            // two quotes at the end
    const std::string inputs[] = {
        "\x88\x9F\x82\xA0\x95\x5C\x83\x40\r\n\xFB\xFC\xF0\x40\xB1 \x80\xA0\xFD\r\n",
        "#define J \x88\x9F\x95\x5C\r\nJ \"J\x95\\\" J\r\n#define K \xFB\xFC\x82\r\nK\x82\r\n",
        "#include \"kanji.h\"\r\nA\r\n#include \"lead.h\"\r\nB\r\n#include \"crlf.h\"\r\n",
        "#include \"ctrlz.h\"\n#include \"zero.h\"\n#include \"id.h\"\n#include \"cr.h\"\nend",
        "/* \x88\x9F\r\n */ // \x82\xA0\r\n'\x95\x5C' \"\"\"\r\n\x95\x5C\r\n\"\"\"\r\n",
        "#if 1 /* \x88\x9F */\r\n\x88\x9F\r\n#else\r\nno\r\n#endif\r\n#bad \x88\x9F\r\n#include \x88\x9F\r\n",
        "#include \"\x88\x9F.h\"\r\n#undef \x88\x9F\r\n#define \xB1 1\r\n#if \x82\xA0\r\n#endif\r\n",
        "a\r\r\nb\r\x1A" "c\r\n#error hidden\r\n",
        "a\x88\x9F\0b\n#error hidden\n"s,
        "tail \x88\x9F\x82",
        "x \\\r\ny #define Q \\\r\n\x88\x9F\r\nQ\r\n",
        "\xB1#define Z \x88\x9F\r\nZ\x82#undef Z\r\nZ\x88\x9F#if Z\r\n\xFB\xFC#endif\r\n",
        "#define A 1/x2 \\y\r\n#pragma a/b\\c /\r\nA\r\n#define B \\\r\n2 //c\r\nB\r\n#x/*c*/A\r",
        "#include \"cut.h\"\r\nS\r\n#include \"pragma.h\"/* c */ S\r\n#include \"cut.h\"// c\r\nS",
        // Quotes that begin a triple quote and stop short, outside and inside a verbatim block.
        "a \"\"x \"\"\" \t y\r\n\"\"\" \r\n\"\"z\r\n\"\" \"\"\"\r\n\"\"\"q\r\n#include \"quotes.h\"\r\n\"\"\"  ",
    };
    for (const std::string &input : inputs) {
        dir.write("main.c", input);
        scanner_single_byte_input = true;
        job_result one = run({"-I" + dir.path()});
        scanner_single_byte_input = false;
        EXPECT_FALSE(one.output.empty() && one.err.empty());
        for (std::size_t limit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 31, 32, 33, 64}) {
            SCOPED_TRACE(shown(input) + " in reads of at most " + std::to_string(limit));
            source_read_limit = limit;
            job_result cut = run({"-I" + dir.path()});
            EXPECT_EQ(cut.result, one.result);
            EXPECT_EQ(shown(cut.output), shown(one.output));
            EXPECT_EQ(cut.err, one.err);
        }
        source_read_limit = SIZE_MAX;
        job_result runs = run({"-I" + dir.path()});
        EXPECT_EQ(shown(runs.output), shown(one.output));
        EXPECT_EQ(runs.err, one.err);
    }
}

// At the hook's own read size: files of many buffers of mixed text, so that
// characters and CR LF pairs lie across the edges of the scanner's buffer.
TEST_F(ScannerRuns, LongShiftJisTextGivesTheSameBytesAsSingleBytes)
{
    byte_source random(9);
    const std::string pieces[] = {"\x88\x9F", "\x82\xA0", "\xFB\xFC", "\xB1", "\x82", "\r\n", "\r", " ",
                                  "abc", "\x95\x5C", "\x80", "\n", "\"", "/*", "*/", "#define X \x88\x9F\r\n", "X"};
    for (int file = 0; file < 4; ++file) {
        std::string raw(static_cast<std::size_t>(file), 'p');
        while (raw.size() < 100000)
            raw += pieces[random.next() % (sizeof pieces / sizeof pieces[0])];
        SCOPED_TRACE(file);
        dir.write("main.c", raw);
        scanner_single_byte_input = true;
        job_result one = run();
        scanner_single_byte_input = false;
        job_result runs = run();
        EXPECT_EQ(runs.result, one.result);
        EXPECT_EQ(one.err, runs.err);
        EXPECT_GT(one.output.size(), raw.size() / 2);
        EXPECT_EQ(first_difference(one.output, runs.output), "");
    }
}

}  // namespace
