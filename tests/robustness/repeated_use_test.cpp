// Ten thousand calls of cpp_main in one process over varied jobs: every call
// gives exactly the result it would give in a fresh process (nothing of an
// earlier call, finished or failed, reaches it), and the heap, the resident
// size and the open descriptors stay flat once the first calls have warmed up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/test_switches.h"
#include "support.h"

namespace {

struct job {
    std::string name;
    std::vector<std::string> args;
    int result;
    std::string output;  // the -o file, or standard output when to_stdout
    std::string err;
    bool to_stdout = false;
    std::size_t buffer_limit = default_scanner_buffer_limit;
};

class RepeatedUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("inc");
        t.make_dir("out");
        target = t.file("out/out.txt");
        t.write("inc/h.h", "from h X\n");
        for (int i = 1; i <= 20; ++i)
            t.write("inc/c" + std::to_string(i) + ".h",
                    i < 20 ? "#include <c" + std::to_string(i + 1) + ".h>\n" : std::string("bottom\n"));
        build_jobs();
    }
    void TearDown() override { scanner_buffer_limit = default_scanner_buffer_limit; }

    std::string in(const std::string &name) const { return t.file(name); }
    std::string out_option() const { return "-o" + target; }

    void add(job j) { jobs.push_back(std::move(j)); }

    void build_jobs()
    {
        const std::string inc = "-I" + t.file("inc");

        // Fills every table, then leaves a false conditional open at the end.
        t.write("fill.c", "#define SRC 1\n#define BARRED 2\n#include <h.h>\nOPT SRC BARRED X\n#if 0\nhidden\n");
        add({"fill", {"-DOPT=o", "-DX=x", "-UBARRED", inc, out_option(), in("fill.c")}, 0,
             opening_marker(in("fill.c")) + "\r\n\r\n#line 1 \"" + t.file("inc") + "\\h.h\"\r\nfrom h x /* X */\r\n#line 5 \"" +
                 in("fill.c") + "\"\r\no /* OPT */ 1 /* SRC */ BARRED x /* X */\r\n\r\n\r\n",
             ""});

        // None of the above is left: no macro, no barred name, no directory, no open conditional.
        t.write("clean.c", "#define BARRED 3\nOPT SRC BARRED X\n#include <h.h>\nshown\n");
        add({"clean", {out_option(), in("clean.c")}, 1, "",
             "error [" + in("clean.c") + ":3]: Cannot open include file: h.h\r\n"});
        t.write("shown.c", "OPT SRC X\n#define BARRED 3\nBARRED\n");
        add({"shown", {out_option(), in("shown.c")}, 0,
             opening_marker(in("shown.c")) + "OPT SRC X\r\n\r\n3 /* BARRED */\r\n", ""});

        // An input that ends inside a block comment, then one that must scan normally.
        t.write("open_comment.c", "text /* open\ncomment");
        add({"open_comment", {out_option(), in("open_comment.c")}, 0, unchanged_output(in("open_comment.c"), "text /* open\ncomment"), ""});
        t.write("after.c", "X /* c */ X\n");
        add({"after_comment", {"-DX=1", out_option(), in("after.c")}, 0,
             opening_marker(in("after.c")) + "1 /* X */ /* c */ 1 /* X */\r\n", ""});

        // Ends inside a directive line: never dispatched, and the next run starts in ordinary text.
        t.write("open_directive.c", "a\n#define Q 1");
        add({"open_directive", {out_option(), in("open_directive.c")}, 0, opening_marker(in("open_directive.c")) + "a\r\n", ""});
        t.write("q.c", "Q\n");
        add({"q", {out_option(), in("q.c")}, 0, opening_marker(in("q.c")) + "Q\r\n", ""});

        // Ends inside a verbatim block, a string and a character literal.
        t.write("open_verbatim.c", "\"\"\"\nX\n#define Z 1\n");
        add({"open_verbatim", {"-DX=1", out_option(), in("open_verbatim.c")}, 0,
             unchanged_output(in("open_verbatim.c"), "\"\"\"\nX\n#define Z 1\n"), ""});
        add({"after_verbatim", {"-DX=1", out_option(), in("after.c")}, 0,
             opening_marker(in("after.c")) + "1 /* X */ /* c */ 1 /* X */\r\n", ""});
        t.write("open_string.c", "\"abc X");
        add({"open_string", {"-DX=1", out_option(), in("open_string.c")}, 0, unchanged_output(in("open_string.c"), "\"abc X"), ""});
        t.write("open_char.c", "'X");
        add({"open_char", {"-DX=1", out_option(), in("open_char.c")}, 0, unchanged_output(in("open_char.c"), "'X"), ""});
        add({"after_literals", {"-DX=1", out_option(), in("after.c")}, 0,
             opening_marker(in("after.c")) + "1 /* X */ /* c */ 1 /* X */\r\n", ""});

        // Conditionals left open at the end; the next run has an empty stack.
        t.write("open_ifs.c", "#if 1\n#ifdef NOPE\n");
        add({"open_ifs", {out_option(), in("open_ifs.c")}, 0, opening_marker(in("open_ifs.c")) + "\r\n\r\n", ""});
        t.write("endif.c", "#endif\nv\n");
        add({"endif", {out_option(), in("endif.c")}, 1, "", "error [" + in("endif.c") + ":1]: Unexpected #endif\r\n"});

        // Errors of every kind, and a missing input.
        t.write("errors.c", "#define\n#undef 1X\n#if -1\n#else\n#include\n#ifdef 9\n");
        add({"errors", {out_option(), in("errors.c")}, 1, "",
             "error [" + in("errors.c") + ":1]: Bad argument in #define\r\n"
             "error [" + in("errors.c") + ":2]: Bad symbol name in #undef\r\n"
             "error [" + in("errors.c") + ":3]: Bad conditional in #if\r\n"
             "error [" + in("errors.c") + ":4]: Unexpected #else\r\n"
             "error [" + in("errors.c") + ":5]: Bad argument in #include\r\n"
             "error [" + in("errors.c") + ":6]: Symbol expected in #ifdef\r\n"});
        add({"missing", {out_option(), in("missing.c")}, 1, "", "error [1]: Cannot open input file: " + in("missing.c") + "\r\n"});
        add({"no_input", {out_option(), "-DX=1"}, 1, "", ""});

        // Standard output.
        add({"stdout", {"-DX=2", in("after.c")}, 0, opening_marker(in("after.c")) + "2 /* X */ /* c */ 2 /* X */\r\n", "", true});

        // A long identifier grows the scanner's buffer (it keeps that size).
        std::string ident(100000, 'i');
        t.write("long.c", ident + "\n");
        add({"long_identifier", {out_option(), in("long.c")}, 0, unchanged_output(in("long.c"), ident + "\n"), ""});

        // A longer one with the buffer's growth held below it: a fatal scanner
        // condition, after which the buffer is made anew.
        t.write("longer.c", std::string(300000, 'j') + "\n");
        job fatal{"buffer_overflow", {out_option(), in("longer.c")}, 1, "", "fatal error - scanner input buffer overflow\r\n"};
        fatal.buffer_limit = 65536;
        add(fatal);

        // Twenty nested includes and many definitions.
        t.write("chain.c", "#include <c1.h>\n");
        std::string chain = opening_marker(in("chain.c"));
        for (int i = 1; i <= 20; ++i)
            chain += "#line 1 \"" + t.file("inc") + "\\c" + std::to_string(i) + ".h\"\r\n";
        chain += "bottom\r\n";
        for (int i = 19; i >= 1; --i)
            chain += "#line 3 \"" + t.file("inc") + "\\c" + std::to_string(i) + ".h\"\r\n";
        chain += "#line 3 \"" + in("chain.c") + "\"\r\n";
        add({"chain", {inc, out_option(), in("chain.c")}, 0, chain, ""});

        std::string defines, uses, expected_uses;
        std::vector<std::string> args;
        for (int i = 0; i < 200; ++i) {
            std::string n = std::to_string(i);
            if (i % 2)
                defines += "#define M" + n + " v" + n + "\n";
            else
                args.push_back("-DM" + n + "=v" + n);
            uses += "M" + n + " ";
            expected_uses += "v" + n + " /* M" + n + " */ ";
        }
        t.write("many.c", defines + uses + "\n");
        args.push_back(out_option());
        args.push_back(in("many.c"));
        std::string many = opening_marker(in("many.c"));
        for (int i = 0; i < 100; ++i)
            many += "\r\n";
        add({"many_macros", args, 0, many + expected_uses + "\r\n", ""});

        // Shift_JIS text and every byte value.
        std::string bytes;
        for (int b = 1; b < 256; ++b)
            if (b != '#' && b != 0x1A)
                bytes += static_cast<char>(b);
        t.write("bytes.c", bytes + "\n\x88\x9F\xFB\xFC\xB1\n");
        add({"bytes", {out_option(), in("bytes.c")}, 0, unchanged_output(in("bytes.c"), bytes + "\n\x88\x9F\xFB\xFC\xB1\n"), ""});
    }

    // Runs one job; an existing target must stay as it was when the job fails.
    void run(const job &j)
    {
        const std::string sentinel = "previous output of " + j.name + "\n";
        write_file(target, sentinel);
        scanner_buffer_limit = j.buffer_limit;
        call_result r = call_sjpp(j.args);
        scanner_buffer_limit = default_scanner_buffer_limit;
        ASSERT_EQ(r.result, j.result) << j.name << ": " << r.err;
        ASSERT_EQ(r.err, j.err) << j.name;
        if (j.to_stdout) {
            ASSERT_EQ(r.out, j.output) << j.name;
            ASSERT_EQ(read_file(target), sentinel) << j.name;
        } else {
            ASSERT_EQ(r.out, "") << j.name;
            ASSERT_EQ(read_file(target), j.result == 0 ? j.output : sentinel) << j.name;
        }
        ASSERT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"}) << j.name << " left a file behind";
    }

    scratch_tree t;
    std::string target;
    std::vector<job> jobs;
};

TEST_F(RepeatedUse, TenThousandCallsStayCorrectAndFlat)
{
    const std::size_t total_calls = 10000;
    const std::size_t warm_up_passes = 4;
    // Measured at the same point of the job order each time, since the
    // scanner's buffer keeps the size the longest match before it needed.
    bool measured = false;
    std::size_t heap_first = 0, heap_last = 0, resident_first = 0, resident_last = 0;
    std::size_t descriptors_first = 0, descriptors_last = 0;

    for (std::size_t call = 0; call < total_calls; ++call) {
        // Alternate the order between passes so no job always follows the same one.
        std::size_t pass = call / jobs.size(), k = call % jobs.size();
        const job &j = jobs[pass % 2 ? jobs.size() - 1 - k : k];
        run(j);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "call " << call << " (" << j.name << ") went wrong";
            return;
        }
        if (k + 1 == jobs.size() && pass % 2 == 0 && pass >= warm_up_passes) {
            heap_last = heap_in_use();
            resident_last = resident_bytes();
            descriptors_last = open_descriptor_count();
            if (!measured) {
                measured = true;
                heap_first = heap_last;
                resident_first = resident_last;
                descriptors_first = descriptors_last;
            }
        }
    }
    ASSERT_TRUE(measured);
    std::printf("heap in use after warm-up %zu, at the end %zu; resident %zu -> %zu\n", heap_first, heap_last,
                resident_first, resident_last);

    EXPECT_EQ(descriptors_last, descriptors_first);
    if (under_valgrind())
        return;  // memcheck keeps the heap itself and reports any leak at exit
    // A leak of even one small block per call would add more than this.
    EXPECT_GT(heap_first, 0u);
    EXPECT_LE(heap_last, heap_first + 16 * 1024);
    if (!address_sanitizer_present()) {
        EXPECT_LE(resident_last, resident_first + 4 * 1024 * 1024);
    }
    EXPECT_FALSE(leak_check_found_leaks());
}

}  // namespace
