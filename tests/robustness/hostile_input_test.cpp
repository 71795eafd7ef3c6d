// Inputs built to hurt: very large files and lines, deep nesting, many
// names, every byte value in every place, long names, files that are not
// text and paths that are not files. Each gives a definite result, and a
// failed run writes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "driver/test_switches.h"
#include "support.h"

namespace {

const std::string sentinel = "the output of an earlier run\n";

struct outcome {
    int result;
    std::string output;  // the -o file after a successful run
    std::string err;
};

// Where two long texts first differ, for a readable failure.
::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    auto around = [i](const std::string &s) {
        std::size_t from = i < 40 ? 0 : i - 40;
        std::string part = s.substr(from, 80), shown;
        for (unsigned char c : part) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
            shown += hex;
        }
        return shown;
    };
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << i << "\n  actual:   " << around(actual)
                                         << "\n  expected: " << around(expected);
}

std::string all_bytes_except(const std::string &left_out)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (left_out.find(static_cast<char>(b)) == std::string::npos)
            bytes += static_cast<char>(b);
    return bytes;
}

std::string repeated(const std::string &piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("out");
        target = t.file("out/out.txt");
    }
    void TearDown() override { scanner_single_byte_input = false; }

    std::string in(const std::string &name) const { return t.file(name); }

    // One job with its output to the -o file, over an earlier output. Checks
    // what holds for every job: a result of 0 or 1, errors exactly when it
    // failed, and a failed job leaving the earlier output as it was.
    outcome run(std::vector<std::string> args)
    {
        write_file(target, sentinel);
        args.insert(args.begin(), "-o" + target);
        call_result r = call_sjpp(args);
        outcome o{r.result, "", r.err};
        EXPECT_TRUE(r.result == 0 || r.result == 1) << r.result;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.result != 0, !r.err.empty()) << r.err;
        std::string written = read_file(target);
        if (r.result == 0)
            o.output = written;
        else
            EXPECT_EQ(written, sentinel) << "a failed run changed the output file";
        EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
        return o;
    }

    // Runs the text as main.c and expects it back unchanged after the marker.
    void expect_unchanged(const std::string &text, std::vector<std::string> options = {})
    {
        t.write("main.c", text);
        options.push_back(in("main.c"));
        outcome o = run(options);
        ASSERT_EQ(o.result, 0) << o.err;
        EXPECT_TRUE(same_bytes(o.output, unchanged_output(in("main.c"), text)));
    }

    // Runs the text as main.c and expects exactly this error.
    void expect_error(const std::string &text, const std::string &message, std::vector<std::string> options = {})
    {
        t.write("main.c", text);
        options.push_back(in("main.c"));
        outcome o = run(options);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.err, "error [" + in("main.c") + ":1]: " + message + "\r\n");
    }

    scratch_tree t;
    std::string target;
};

// ---- size ----

TEST_F(HostileInput, HundredMegabyteInput)
{
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"int x = X; /* X */ \"X\\\"\" 'X' // X\n", "int x = 1 /* X */; /* X */ \"X\\\"\" 'X' // X\r\n"},
        {"#define Y 2\n", "\r\n"},
        {"Y Y\n", "2 /* Y */ 2 /* Y */\r\n"},
        {"plain words 123 and more\n", "plain words 123 and more\r\n"},
        {"\x82\xA0\x88\x9F text\n", "\x82\xA0\x88\x9F text\r\n"},
    };
    const std::size_t size = 100u << 20;
    std::string text, expected = opening_marker(in("big.c"));
    text.reserve(size + 64);
    expected.reserve(size + size / 8);
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += lines[i % lines.size()].first;
        expected += lines[i % lines.size()].second;
    }
    t.write("big.c", text);
    outcome o = run({"-DX=1", in("big.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, expected));
}

TEST_F(HostileInput, FiftyMegabyteIdentifier) { expect_unchanged(repeated("ab_9", 50u << 18) + "\n"); }

TEST_F(HostileInput, FiftyMegabyteTextLine) { expect_unchanged(repeated("x = y + 1; ", (50u << 20) / 11) + "\n"); }

TEST_F(HostileInput, FiftyMegabyteLiteralAndComment)
{
    expect_unchanged("\"" + repeated("s \\\" ", (50u << 20) / 5) + "\"\n/*" + repeated("c ", 25u << 20) + "*/\n",
                     {"-Ds=1", "-Dc=2"});
}

TEST_F(HostileInput, FiftyMegabyteVerbatimOpening)
{
    // The whole opening line, blanks and all, is one match of the scanner.
    expect_unchanged("\"\"\"" + std::string(50u << 20, ' ') + "\nX\n\"\"\"\n", {"-DX=1"});
}

TEST_F(HostileInput, FiftyMegabyteDefinitionAndDirectiveLine)
{
    std::string value = repeated("v0+", (50u << 20) / 3);
    t.write("main.c", "#define V " + value + "\nV\n#pragma " + value + "\n");
    outcome o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + "\r\n" + value + " /* V */\r\n#pragma " + value + "\r\n"));
}

// ---- nesting and counts ----

TEST_F(HostileInput, HundredThousandNestedConditionals)
{
    const std::size_t depth = 100000;
    t.write("main.c", repeated("#if 1\n", depth) + "in\n" + repeated("#endif\n", depth) + "out\n");
    outcome o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + repeated("\r\n", depth) + "in\r\n" +
                                         repeated("\r\n", depth) + "out\r\n"));

    // Inside a false one nothing is shown, however deep.
    t.write("main.c", "#if 0\n" + repeated("#if 1\n", depth - 1) + "hidden\n" + repeated("#endif\n", depth) + "shown\n");
    o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + repeated("\r\n", 2 * depth + 1) + "shown\r\n"));

    // Left open at the end: no message.
    t.write("main.c", repeated("#ifdef X\n#else\n", depth) + "end\n");
    o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + repeated("\r\n", 2 * depth) + "end\r\n"));
}

TEST_F(HostileInput, TenThousandDefinitions)
{
    const int count = 10000;
    std::string defines, undefs, uses, replaced, options_uses;
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        defines += "#define NAME_" + n + " value_" + n + "\n";
        undefs += "#undef NAME_" + n + "\n";
        uses += "NAME_" + n + " ";
        replaced += "value_" + n + " /* NAME_" + n + " */ ";
        args.push_back("-DOPT_" + n + "=o" + n);
        options_uses += "OPT_" + n + " ";
    }
    t.write("main.c", defines + uses + "\n" + undefs + uses + "\n" + defines + uses + "\n");
    outcome o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + repeated("\r\n", count) + replaced + "\r\n" +
                                         repeated("\r\n", count) + uses + "\r\n" + repeated("\r\n", count) +
                                         replaced + "\r\n"));

    // As many -D options, all defined before the input is read.
    t.write("opts.c", options_uses + "\n");
    args.push_back(in("opts.c"));
    o = run(args);
    ASSERT_EQ(o.result, 0) << o.err;
    std::string expected;
    for (int i = 0; i < count; ++i)
        expected += "o" + std::to_string(i) + " /* OPT_" + std::to_string(i) + " */ ";
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("opts.c")) + expected + "\r\n"));
}

class IncludeChain : public HostileInput {
protected:
    // main.c includes d1.h, each dK.h includes dK+1.h, the last holds text.
    outcome chain(int depth)
    {
        t.write("main.c", "#include <d1.h>\n");
        for (int k = 1; k <= depth; ++k)
            t.write("d" + std::to_string(k) + ".h",
                    k < depth ? "#include <d" + std::to_string(k + 1) + ".h>\n" : std::string("deepest\n"));
        return run({"-I" + t.path(), in("main.c")});
    }
    std::string header(int k) const { return t.path() + "\\d" + std::to_string(k) + ".h"; }
};

TEST_F(IncludeChain, FiveHundredElevenDeepSucceeds)
{
    outcome o = chain(511);
    ASSERT_EQ(o.result, 0) << o.err;
    std::string expected = opening_marker(in("main.c"));
    for (int k = 1; k <= 511; ++k)
        expected += opening_marker(header(k));
    expected += "deepest\r\n";
    for (int k = 510; k >= 1; --k)
        expected += "#line 3 \"" + header(k) + "\"\r\n";
    expected += "#line 3 \"" + in("main.c") + "\"\r\n";
    EXPECT_TRUE(same_bytes(o.output, expected));
}

TEST_F(IncludeChain, FiveHundredTwelveDeepIsAnError)
{
    outcome o = chain(512);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, "error [" + header(511) + ":1]: Include nesting too deep: d512.h\r\n");
}

TEST_F(IncludeChain, SelfInclusionStopsWithOneError)
{
    t.write("self.h", "#include <self.h>\n");
    t.write("main.c", "#include <self.h>\n");
    outcome o = run({"-I" + t.path(), in("main.c")});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, "error [" + t.path() + "\\self.h:1]: Include nesting too deep: self.h\r\n");
}

// ---- long names and values ----

TEST_F(HostileInput, TenThousandByteNamesAndValues)
{
    const std::string long_name(10000, 'n');

    outcome o = run({in(long_name + ".c")});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, "error [1]: Cannot open input file: " + in(long_name + ".c") + "\r\n");

    expect_error("#include \"" + long_name + "\"\n", "Cannot open include file: " + long_name);
    expect_error("#include <" + long_name + ">\n", "Cannot open include file: " + long_name, {"-I" + long_name});

    // A long directory before the one that holds the file.
    t.write("h.h", "found\n");
    t.write("main.c", "#include <h.h>\n");
    o = run({"-I" + std::string(10000, 'd'), "-I" + t.path(), in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.output, opening_marker(in("main.c")) + opening_marker(t.path() + "\\h.h") + "found\r\n#line 3 \"" +
                            in("main.c") + "\"\r\n");

    // Long -D values, names and barred names.
    std::string value = byte_source(7).bytes(10000, 0x20);
    for (auto &c : value)
        if (c == 0x7F || static_cast<unsigned char>(c) >= 0x80)
            c = 'v';
    const std::string name(10000, 'N'), barred(10000, 'B');
    t.write("main.c", "V " + name + "\n#define " + barred + " 1\n" + barred + "\n");
    o = run({"-DV=" + value, "-D" + name + "=1", "-U" + barred, in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + value + " /* V */ 1 /* " + name + " */\r\n\r\n" +
                                         barred + "\r\n"));

    // An output file of a name that long cannot be made: the complete text
    // written beside it cannot be renamed to it, and is removed again.
    t.write("main.c", "text\n");
    std::vector<std::string> before = t.entries();
    call_result r = call_sjpp({"-o" + t.file(long_name), in("main.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: " + t.file(long_name) + "\r\n");
    EXPECT_EQ(t.entries(), before);
}

TEST_F(HostileInput, LongestOpenablePathInMarkersAndMessages)
{
    // Nested directories up to near the system's path limit, far past the
    // fixed buffers of a marker or a message.
    std::string dir = t.path();
    while (dir.size() + 250 < PATH_MAX - 16) {
        dir += "/" + std::string(240, 'd');
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0) << std::strerror(errno);
    }
    const std::string file = dir + "/m.c";
    ASSERT_GT(file.size(), 3500u);
    write_file(file, "__FILE__ __LINE__\n#include \"" + file + "\"\n");
    write_file(dir + "/h.h", "__FILE__\n");

    t.write("main.c", "__FILE__\n#include <h.h>\n");
    outcome o = run({"-I" + dir, in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.output, opening_marker(in("main.c")) + "\"" + in("main.c") + "\"\r\n" + opening_marker(dir + "\\h.h") +
                            "\"" + dir + "\\h.h\"\r\n#line 4 \"" + in("main.c") + "\"\r\n");

    o = run({file});
    EXPECT_EQ(o.result, 1);  // includes itself until the stack is full
    EXPECT_EQ(o.err, "error [" + file + ":2]: Include nesting too deep: " + file + "\r\n");

    write_file(file, "#endif\n");
    o = run({file});
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.err, "error [" + file + ":1]: Unexpected #endif\r\n");
}

// ---- every byte value ----

TEST_F(HostileInput, EveryByteValueInText)
{
    const std::string bytes = all_bytes_except("#");  // 0x01-0xFF
    const std::string no_eof = all_bytes_except("#\x1A");
    // In ordinary text, comments, literals and a verbatim block.
    expect_unchanged(no_eof + "\n");
    expect_unchanged("/*" + no_eof + "*/\n");
    expect_unchanged("//" + no_eof + "\n");
    expect_unchanged("\"" + no_eof + "\"\n");
    expect_unchanged("'" + no_eof + "'\n");
    expect_unchanged("\"\"\"\n" + no_eof + "\n\"\"\"\n");
    // 0x1A ends the text; a zero byte ends it too.
    expect_unchanged(bytes + "\n");
    expect_unchanged("before\n" + std::string(1, '\0') + "#define X 1\nX\n");
    expect_unchanged("a\r\nb\rc\r\r\nd\r");

    // Every pair of bytes, so every lead byte meets every byte after it.
    std::string pairs;
    for (int a = 1; a < 256; ++a) {
        for (int b = 1; b < 256; ++b)
            if (a != '#' && b != '#' && a != 0x1A && b != 0x1A) {
                pairs += static_cast<char>(a);
                pairs += static_cast<char>(b);
            }
        pairs += '\n';
    }
    expect_unchanged(pairs);
    scanner_single_byte_input = true;
    expect_unchanged(pairs);
}

TEST_F(HostileInput, EveryByteValueInDirectiveLines)
{
    const std::string line = all_bytes_except("\n\x1A");  // keeps '#', quotes, blanks and backslashes
    t.write("main.c", "#pragma " + line + "\n#" + line + "\n");
    outcome o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + "#pragma " + line + "\r\n#" + line + "\r\n"));

    // Each keyword with the same bytes as its argument.
    expect_error("#include " + line + "\n", "Bad argument in #include");
    expect_error("#define " + line + "\n", "Bad symbol name in #define");
    expect_error("#undef " + line + "\n", "Bad argument in #undef");
    expect_error("#if " + line + "\n", "Bad argument in #if");
    expect_error("#elif " + line + "\n", "Unexpected #elif");
    expect_error("#else " + line + "\n", "Unexpected #else");
    expect_error("#endif " + line + "\n", "Unexpected #endif");
    expect_error("#ifdef " + line + "\n", "Bad argument in #ifdef");
    expect_error("#ifndef " + line + "\n", "Bad argument in #ifndef");

    // A zero byte or 0x1A ends the text inside the line: the line is never complete.
    for (char end : {'\0', '\x1A'}) {
        t.write("main.c", "a\n#define X 1" + std::string(1, end) + "\nX\n");
        o = run({in("main.c")});
        ASSERT_EQ(o.result, 0) << o.err;
        EXPECT_EQ(o.output, opening_marker(in("main.c")) + "a\r\n");
    }

    // As one word: every byte that is no blank and opens no quoted word.
    const std::string word = all_bytes_except("\t\n\v\f\r \"'<\x1A");
    t.write("main.c", "#define X " + word + "\nX\n#include " + word + "\n");
    o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + "\r\n" + word + " /* X */\r\n\r\n"));
    expect_error("#if " + word + "\n", "Bad conditional in #if");
    expect_error("#ifdef " + word + "\n", "Symbol expected in #ifdef");
    expect_error("#undef " + word + "\n", "Bad symbol name in #undef");
}

TEST_F(HostileInput, EveryByteValueInIncludeNames)
{
    // The name "n", one byte, ".h" for every byte a file name can hold.
    ::mkdir(t.file("inc").c_str(), 0755);
    for (int b = 1; b < 256; ++b) {
        if (b == '/')
            continue;
        std::string name = "n" + std::string(1, static_cast<char>(b)) + ".h";
        write_file(t.file("inc/" + name), "in " + std::to_string(b) + "\n");
    }
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        std::string name = "n" + std::string(1, static_cast<char>(b)) + ".h";
        t.write("main.c", "#include \"" + name + "\"\n");
        outcome o = run({"-I" + t.file("inc"), in("main.c")});
        std::string where = "error [" + in("main.c") + ":1]: ";
        switch (b) {
        case '\n':  // ends the line: the name is "n", not closed
            EXPECT_EQ(o.err, where + "Cannot open include file: n\r\n");
            break;
        case 0x1A:  // ends the text before the line is complete
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.output, opening_marker(in("main.c")));
            break;
        case '"':  // closes the name early, and more words follow
            EXPECT_EQ(o.err, where + "Bad argument in #include\r\n");
            break;
        case '/':
        case '\\':  // a separator: the directory "n" does not exist
            EXPECT_EQ(o.err, where + "Cannot open include file: " + name + "\r\n");
            break;
        default:
            ASSERT_EQ(o.result, 0) << o.err;
            EXPECT_EQ(o.output, opening_marker(in("main.c")) + opening_marker(t.file("inc") + "\\" + name) + "in " +
                                    std::to_string(b) + "\r\n#line 3 \"" + in("main.c") + "\"\r\n");
        }
    }

    // A two-byte character whose second byte is 0x5C is no separator.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        SCOPED_TRACE("lead byte " + std::to_string(lead));
        std::string name = std::string(1, static_cast<char>(lead)) + "\\.h";
        t.write(name, "kanji\n");
        t.write("main.c", "#include <" + name + ">\n");
        outcome o = run({"-I" + t.path(), in("main.c")});
        ASSERT_EQ(o.result, 0) << o.err;
        EXPECT_EQ(o.output, opening_marker(in("main.c")) + opening_marker(t.path() + "\\" + name) + "kanji\r\n#line 3 \"" +
                                in("main.c") + "\"\r\n");
    }
}

TEST_F(HostileInput, EveryByteValueInOptionValues)
{
    const std::string bytes = all_bytes_except("");
    t.write("main.c", "V\n#include <x.h>\n");
    t.write("x.h", "x\n");
    outcome o = run({"-DV=" + bytes, "-U" + bytes, "-D" + bytes, "-I" + bytes, "-I" + t.path(), in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + text_mode_write(bytes) + " /* V */\r\n" +
                                         opening_marker(t.path() + "\\x.h") + "x\r\n#line 4 \"" + in("main.c") + "\"\r\n"));

    std::string pairs;
    for (int a = 1; a < 256; ++a)
        for (int b = 1; b < 256; ++b) {
            pairs += static_cast<char>(a);
            pairs += static_cast<char>(b);
        }
    t.write("main.c", "V\n");
    o = run({"-DV=" + pairs, in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_TRUE(same_bytes(o.output, opening_marker(in("main.c")) + text_mode_write(pairs) + " /* V */\r\n"));
}

// ---- files that are not text, paths that are not files ----

TEST_F(HostileInput, ExecutableAsInputAndInclude)
{
    const std::string program = read_file("/proc/self/exe");
    ASSERT_GT(program.size(), 1000u);
    t.write("prog", program);
    std::string text = text_mode_read(program);
    ASSERT_EQ(text.find_first_of("#\n"), std::string::npos) << "the test relies on an ELF file's first bytes";

    outcome o = run({in("prog")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.output, unchanged_output(in("prog"), program));

    t.write("main.c", "#include \"" + in("prog") + "\"\nafter\n");
    o = run({in("main.c")});
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.output, opening_marker(in("main.c")) + opening_marker(in("prog")) + text + "#line 3 \"" + in("main.c") +
                            "\"\r\nafter\r\n");
}

TEST_F(HostileInput, RandomBinaryInputsGiveStableResults)
{
    byte_source source(2024);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        // Half without zero bytes, so that the whole file is text.
        std::string data = source.bytes(64 * 1024, i % 2 ? 1 : 0);
        t.write("main.c", data);
        outcome first = run({"-DA=1", "-I" + t.path(), in("main.c")});
        scanner_single_byte_input = true;
        outcome second = run({"-DA=1", "-I" + t.path(), in("main.c")});
        scanner_single_byte_input = false;
        EXPECT_EQ(first.result, second.result);
        EXPECT_TRUE(same_bytes(first.output, second.output));
        EXPECT_EQ(first.err, second.err);
        if (first.result == 0) {
            EXPECT_EQ(first.output.rfind(opening_marker(in("main.c")), 0), 0u);
        }
    }
}

class NotAFile : public HostileInput {
protected:
    void SetUp() override
    {
        HostileInput::SetUp();
        t.make_dir("dir");
        ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo(t.file("fed").c_str(), 0644), 0);
        // A FIFO with a writer that never closes: reading it to its end would never finish.
        fed = ::open(t.file("fed").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fed, 0);
        ASSERT_EQ(::write(fed, "text\n", 5), 5);
    }
    void TearDown() override
    {
        if (fed >= 0)
            ::close(fed);
        HostileInput::TearDown();
    }
    std::vector<std::string> paths() const
    {
        return {"/dev/zero", "/dev/null", "/dev/urandom", t.file("fifo"), t.file("fed"), t.file("dir"), t.path()};
    }
    int fed = -1;
};

TEST_F(NotAFile, AsInputIsRefused)
{
    for (const std::string &path : paths()) {
        outcome o = run({path});
        EXPECT_EQ(o.result, 1) << path;
        EXPECT_EQ(o.err, "error [1]: Cannot open input file: " + path + "\r\n");
    }
}

TEST_F(NotAFile, AsIncludeIsRefused)
{
    for (const std::string &path : paths()) {
        expect_error("#include \"" + path + "\"\n", "Cannot open include file: " + path);
        expect_error("#include <" + path + ">\n", "Cannot open include file: " + path, {"-I/"});
    }
}

TEST_F(NotAFile, IsPassedOverInTheSearch)
{
    // The current directory holds a FIFO and a directory of the names
    // searched; the include directory holds the files.
    t.make_dir("inc");
    t.make_dir("h.h");
    t.write("inc/fifo", "from fifo's name\n");
    t.write("inc/h.h", "from h.h\n");
    t.write("main.c", "#include \"fifo\"\n#include \"h.h\"\n");
    char saved[PATH_MAX];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(t.path().c_str()), 0);
    outcome o = run({"-Iinc", "main.c"});
    ASSERT_EQ(::chdir(saved), 0);
    ASSERT_EQ(o.result, 0) << o.err;
    EXPECT_EQ(o.output, opening_marker("main.c") + opening_marker("inc\\fifo") + "from fifo's name\r\n#line 3 \"main.c\"\r\n" +
                            opening_marker("inc\\h.h") + "from h.h\r\n#line 4 \"main.c\"\r\n");
}

TEST_F(NotAFile, AsOutputIsWrittenThroughOrRefused)
{
    t.write("main.c", "x\n");
    call_result r = call_sjpp({"-o/dev/null", in("main.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_TRUE(path_exists("/dev/null"));

    r = call_sjpp({"-o" + t.file("dir"), in("main.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot open output file: " + t.file("dir") + "\r\n");

    // A FIFO with a reader gets the text, and stays a FIFO.
    std::string received;
    std::thread reader([&] {
        int fd = ::open(t.file("fifo").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t n;
        while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        if (fd >= 0)
            ::close(fd);
    });
    r = call_sjpp({"-o" + t.file("fifo"), in("main.c")});
    reader.join();
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(received, opening_marker(in("main.c")) + "x\r\n");
    struct stat st;
    ASSERT_EQ(::lstat(t.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(t.entries(), (std::vector<std::string>{"dir", "fed", "fifo", "main.c", "out"}));
}

}  // namespace
