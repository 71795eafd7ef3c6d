// An -o file is written while the output is produced: the bytes are the
// same whatever the size of the pieces, the target changes only when the
// run succeeds, nothing is left beside it on any failure, and the messages
// are those of an output kept whole until the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "driver/test_switches.h"
#include "output_ways.h"
#include "platform/platform.h"
#include "sjpp.h"
#include "source/output_text.h"
#include "support.h"

namespace {

const std::string sentinel = "the output of an earlier run\n";

::testing::AssertionResult same_bytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    std::size_t from = i < 40 ? 0 : i - 40;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << i
                                         << "\n  actual:   " << shown(std::string_view(actual).substr(from, 80))
                                         << "\n  expected: " << shown(std::string_view(expected).substr(from, 80));
}

// Lines with every internal form of a character (two-byte, half-width
// katakana, lead bytes 0xF0-0xFC, bytes that form no character), names to
// substitute, __FILE__ and __LINE__, comments, literals and CR LF ends.
std::string varied_lines(std::size_t count, unsigned seed)
{
    static const char *const lines[] = {
        "int v%u = N + M; /* \x88\x9F\x82\xA0 N */ \"\x95\x5C\" '\x83\x40'\r\n",
        "\xB1\xDF\xA1 \xFB\xFC\xF0\x40\xF0\x9F \x80\x41\xA0\xFD \x82\n",
        "__FILE__:__LINE__ // M \x88\x9F\n",
        "N%u_\x88\x9F M\x82\xA0 N\n",
        "\n",
    };
    std::string text;
    char line[256];
    for (std::size_t i = 0; i < count; ++i) {
        const char *format = lines[(i * 7 + seed) % (sizeof lines / sizeof *lines)];
        std::snprintf(line, sizeof line, format, static_cast<unsigned>(i));
        text += line;
    }
    return text;
}

class StreamedOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("inc");
        t.make_dir("out");
        target = t.file("out/out.txt");
        t.write("inc/h.h", "#define M \x82\xA0\n" + varied_lines(40, 3) + "#if 0\nskipped N\n#endif\n");
    }
    void TearDown() override
    {
        output_piece_size = default_output_piece_size;
        platform_unnamed_output_files = true;
        scanner_buffer_limit = default_scanner_buffer_limit;
    }

    // A main file of about size bytes of output that includes inc/h.h now
    // and then, followed by tail; returns the number of lines before tail.
    long long write_main(std::size_t size, const std::string &tail = "")
    {
        std::string text = "#define N 10\n";
        for (unsigned block = 0; text.size() < size; ++block)
            text += varied_lines(200, block) + "#include <h.h>\n#ifdef N\n\x88\x9F\n#else\nno\n#endif\n";
        t.write("main.c", text + tail);
        return static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
    }

    std::vector<std::string> job(const std::string &output) const
    {
        return {"-I" + t.file("inc"), "-o" + output, t.file("main.c")};
    }

    // The run to standard output, kept whole until the end.
    call_result reference() const { return call_sjpp({"-I" + t.file("inc"), t.file("main.c")}); }

    scratch_tree t;
    std::string target;
};

// The -o file holds the very bytes standard output gets, however the
// output is cut into pieces and whether the new file has a name or not.
TEST_F(StreamedOutput, SameBytesWhateverThePieceSize)
{
    struct {
        std::size_t output_size;
        std::vector<std::size_t> pieces;
    } jobs[] = {
        {20000, {1, 2, 3, 5, 64, 4096, default_output_piece_size, kept_whole}},
        {12 << 20, {4096, 1 << 20, default_output_piece_size, kept_whole}},
    };
    for (const auto &j : jobs) {
        write_main(j.output_size);
        call_result whole = reference();
        ASSERT_EQ(whole.result, 0) << whole.err;
        ASSERT_GT(whole.out.size(), j.output_size);
        for (std::size_t piece : j.pieces)
            for (bool unnamed : {true, false}) {
                SCOPED_TRACE("output of " + std::to_string(whole.out.size()) + " bytes in pieces of " +
                             std::to_string(piece) + (unnamed ? ", unnamed new file" : ", named new file"));
                output_piece_size = piece;
                platform_unnamed_output_files = unnamed;
                write_file(target, sentinel);
                call_result r = call_sjpp(job(target));
                EXPECT_EQ(r.result, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_TRUE(same_bytes(read_file(target), whole.out));
                EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
            }
    }
}

// Errors after megabytes of output have gone into the new file: the
// messages are those of a run kept whole, in their order, the target keeps
// its bytes (or stays missing) and nothing is left beside it.
TEST_F(StreamedOutput, LateErrorsLeaveTargetAndDirectoryAsTheyWere)
{
    t.write("inc/late.h", "late\n#define 1x\n");
    long long endif_line = write_main(10 << 20, "#endif\n#include <late.h>\n#include <nowhere.h>\n#if\n") + 1;
    const std::string main_c = t.file("main.c");
    const std::string late_h = t.file("inc") + "\\late.h";
    call_result whole = reference();
    ASSERT_EQ(whole.result, 1);
    ASSERT_EQ(whole.out, "");
    const std::string expected = "error [" + main_c + ":" + std::to_string(endif_line) + "]: Unexpected #endif\r\n" +
                                 "error [" + late_h + ":2]: Bad symbol name in #define\r\n" + "error [" + main_c + ":" +
                                 std::to_string(endif_line + 2) + "]: Cannot open include file: nowhere.h\r\n" +
                                 "error [" + main_c + ":" + std::to_string(endif_line + 3) + "]: Bad argument in #if\r\n";
    ASSERT_EQ(whole.err, expected);

    for_each_output_way({default_output_piece_size, std::size_t{65536}, kept_whole}, target, sentinel, [&](bool existing) {
        call_result r = call_sjpp(job(target));
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
        if (existing) {
            EXPECT_EQ(read_file(target), sentinel);
        }
        EXPECT_EQ(t.entries("out"), existing ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{})
            << "a new file was left behind";
    });
}

// An -o file that cannot be made is reported only when the input gave no
// error; and none is made for an input that cannot be loaded.
TEST_F(StreamedOutput, OutputThatCannotBeMadeGivesWayToTheInputsErrors)
{
    t.write("bad.c", varied_lines(2000, 1) + "#else\n" + varied_lines(10, 2));
    t.write("good.c", varied_lines(2000, 1));
    const std::string bad_error = "error [" + t.file("bad.c") + ":2001]: Unexpected #else\r\n";
    for (std::size_t piece : {std::size_t{1}, default_output_piece_size}) {
        output_piece_size = piece;
        for (const std::string &path : {t.file("out"), t.file("missing/out.txt"), std::string("")}) {
            SCOPED_TRACE("-o'" + path + "', pieces of " + std::to_string(piece));
            call_result r = call_sjpp({"-o" + path, t.file("bad.c")});
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.err, bad_error);
            r = call_sjpp({"-o" + path, t.file("good.c")});
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.err, "error [1]: Cannot open output file: " + path + "\r\n");
            r = call_sjpp({"-o" + path, t.file("none.c")});
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.err, "error [1]: Cannot open input file: " + t.file("none.c") + "\r\n");
        }
        // A writable directory: an input that cannot be loaded makes no file there.
        for (const char *input : {"none.c", "out"}) {
            call_result r = call_sjpp({"-o" + target, t.file(input)});
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.err, "error [1]: Cannot open input file: " + t.file(input) + "\r\n");
            EXPECT_TRUE(t.entries("out").empty());
        }
    }
}

struct child_outcome {
    std::string ended, err;
    std::size_t peak_resident = 0;  // the child's maximum resident size, in bytes
};

// Forks; the child closes every descriptor above standard error, points
// standard output at /dev/null and standard error at a file, runs setup,
// calls cpp_main once and exits with its result. With no other descriptor
// open, the run's new output file is descriptor 3.
child_outcome call_in_child(const scratch_tree &t, const std::vector<std::string> &args,
                            const std::function<void()> &setup)
{
    const std::string err_path = t.file("child.err");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0) {
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(err);
        ::close(null);
        setup();
        std::_Exit(call_sjpp_uncaptured(args));
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    child_outcome outcome{how_it_ended(status), path_exists(err_path) ? read_file(err_path) : "",
                          static_cast<std::size_t>(usage.ru_maxrss) * 1024};
    ::unlink(err_path.c_str());
    return outcome;
}

// The new file holds the output while the scan still runs: an include of
// the run's own new file (through /proc, descriptor 3) reads the output
// written so far, in which a substitution made "#endif" begin a line. Kept
// whole until the end, the output file is still empty at that point, and an
// empty include file is passed over.
TEST_F(StreamedOutput, NewFileFillsWhileTheScanRuns)
{
    t.write("main.c", "#define E #endif\nE\n" + varied_lines(400, 0) + "#include \"/proc/self/fd/3\"\nafter\n");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        for (std::size_t piece : {std::size_t{4096}, kept_whole}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            write_file(target, sentinel);
            child_outcome r = call_in_child(t, {"-o" + target, t.file("main.c")}, [piece, unnamed] {
                output_piece_size = piece;
                platform_unnamed_output_files = unnamed;
            });
            if (piece == kept_whole) {
                EXPECT_EQ(r.ended, "exit 0") << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_NE(read_file(target), sentinel);
            } else {
                EXPECT_EQ(r.ended, "exit 1");
                EXPECT_EQ(r.err, "error [/proc/self/fd/3:3]: Unexpected #endif\r\n");
                EXPECT_EQ(read_file(target), sentinel);
            }
            EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
        }
    }
}

void limit_file_size(rlim_t bytes)
{
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A write that fails during the scan (the file-size limit, SIGXFSZ left at
// its default) is reported after it, once, in the form without a file, and
// only when the input gave no error; the new file is gone.
TEST_F(StreamedOutput, WriteFailureDuringTheScanIsReportedAfterIt)
{
    long long lines = write_main(10 << 20);
    t.write("late.c", t.read("main.c") + "#elif\n");
    const std::string late_error = "error [" + t.file("late.c") + ":" + std::to_string(lines + 1) + "]: Unexpected #elif\r\n";
    for (bool unnamed : {true, false})
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (existing ? ", over an existing file" : ", new file"));
            for (const char *input : {"main.c", "late.c"}) {
                SCOPED_TRACE(input);
                ::unlink(target.c_str());
                if (existing)
                    write_file(target, sentinel);
                child_outcome r = call_in_child(t, {"-I" + t.file("inc"), "-o" + target, t.file(input)}, [unnamed] {
                    platform_unnamed_output_files = unnamed;
                    std::signal(SIGXFSZ, SIG_DFL);
                    limit_file_size(512 << 10);  // the first piece already goes past it
                });
                EXPECT_EQ(r.ended, "exit 1");
                EXPECT_EQ(r.err, std::string(input) == "main.c" ? "error [1]: Cannot write output file: " + target + "\r\n"
                                                                : late_error);
                if (existing) {
                    EXPECT_EQ(read_file(target), sentinel);
                }
                EXPECT_EQ(t.entries("out"), existing ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
            }
        }
}

// A run abandoned after much of its output has been written (the scanner's
// fatal condition for a match too long for its buffer) leaves no new file.
TEST_F(StreamedOutput, AbandonedRunLeavesNoFile)
{
    t.write("long.c", varied_lines(60000, 4) + "x" + std::string(200000, 'w') + "\n");
    scanner_buffer_limit = 65536;
    for (std::size_t piece : {std::size_t{4096}, default_output_piece_size})
        for (bool unnamed : {true, false}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece) + (unnamed ? ", unnamed" : ", named"));
            output_piece_size = piece;
            platform_unnamed_output_files = unnamed;
            write_file(target, sentinel);
            call_result r = call_sjpp({"-o" + target, t.file("long.c")});
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\r\n");
            EXPECT_TRUE(read_file(target) == sentinel) << "the target was changed";
            EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
        }
    // The next call works and writes.
    scanner_buffer_limit = default_scanner_buffer_limit;
    call_result r = call_sjpp({"-o" + target, t.file("long.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_TRUE(read_file(target) != sentinel);
    EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
}

// A FIFO or a device as -o target is written only after a run without
// errors, never in pieces while it runs.
TEST_F(StreamedOutput, FifosAndDevicesGetNothingFromAFailedRun)
{
    output_piece_size = 1;
    t.write("bad.c", varied_lines(500, 1) + "#endif\n");
    t.write("good.c", varied_lines(500, 1));
    const std::string bad_error = "error [" + t.file("bad.c") + ":501]: Unexpected #endif\r\n";
    const std::string fifo = t.file("out/fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading without waiting; a read then gives 0 while no
    // writer has written anything.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    call_result r = call_sjpp({"-o" + fifo, t.file("bad.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, bad_error);
    char buffer[65536];
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0) << "the FIFO got bytes from a failed run";

    call_result whole = call_sjpp({t.file("good.c")});
    ASSERT_EQ(whole.result, 0) << whole.err;
    r = call_sjpp({"-o" + fifo, t.file("good.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    std::string got;
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_TRUE(same_bytes(got, whole.out));

    // /dev/full would refuse any byte: a failed run reports only its own error.
    r = call_sjpp({"-o/dev/full", t.file("bad.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, bad_error);
    r = call_sjpp({"-o/dev/full", t.file("good.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: /dev/full\r\n");
    EXPECT_EQ(t.entries("out"), std::vector<std::string>{"fifo"});
}

// Peak memory does not follow the output: a small input whose
// substitutions make a hundred megabytes of output to -o. The child starts
// with this process's pages; the run may add a few pieces to them.
TEST_F(StreamedOutput, MemoryDoesNotGrowWithTheOutput)
{
    if (address_sanitizer_present() || under_valgrind())
        GTEST_SKIP() << "the sanitizer's and valgrind's own memory hide the figure";
    std::string text = "#define A " + std::string(500, 'x') + "\n";
    for (int i = 0; i < 25000; ++i)
        text += "A A A A A A A A A A\n";
    t.write("expand.c", text);
    const std::size_t resident_before = resident_bytes();
    child_outcome r = call_in_child(t, {"-o" + target, t.file("expand.c")}, [] {});
    ASSERT_EQ(r.ended, "exit 0") << r.err;
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 100 << 20);
    EXPECT_LT(r.peak_resident, resident_before + (24u << 20))
        << "the run's peak is " << (r.peak_resident >> 20) << " MiB, " << (resident_before >> 20) << " MiB before it";
}

}  // namespace
