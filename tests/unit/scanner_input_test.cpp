#include <gtest/gtest.h>

#include <vector>

#include "scanner/scanner.h"
#include "sjpp.h"
#include "support.h"

namespace {

class ScannerRuns : public ::testing::Test {
protected:
    void TearDown() override { scanner_single_byte_input = false; }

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

}  // namespace
