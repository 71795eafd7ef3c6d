// Running out of memory anywhere in a run: the run is abandoned with
// "Out of memory", result 1 and nothing written, leaks nothing, and the
// next call works. The global operator new of this program fails on
// request: once at the n-th allocation, or at every allocation from the
// n-th on (memory that stays exhausted), for every n a run reaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "driver/test_switches.h"
#include "platform/platform.h"
#include "source/output_text.h"
#include "support.h"

namespace {

// foreign: the n-th allocation throws an exception that is not bad_alloc,
// standing for any failure the library does not know.
enum class failing { none, once, from_then_on, foreign };

struct foreign_failure {};

// What the next call of cpp_main is to meet; taken up only inside it.
failing planned = failing::none;
long planned_after = 0;

failing mode = failing::none;
long countdown = 0;         // allocations left before the failure
long allocations_seen = 0;  // while armed, failed or not
bool failed = false;        // the armed failure happened

void *allocate(std::size_t size)
{
    if (mode != failing::none) {
        ++allocations_seen;
        if (countdown == 0 || (mode == failing::from_then_on && failed)) {
            failed = true;
            if (mode == failing::once || mode == failing::foreign)
                countdown = -1;
            return nullptr;
        }
        if (countdown > 0)
            --countdown;
    }
    return std::malloc(size ? size : 1);
}

void start_failing()
{
    allocations_seen = 0;
    failed = false;
    countdown = planned_after;
    mode = planned;
}

void stop_failing() { mode = failing::none; }

// The failure applies to cpp_main alone, not to the test around it.
void arm(failing how, long after)
{
    planned = how;
    planned_after = after;
    before_cpp_main = start_failing;
    after_cpp_main = stop_failing;
}

void disarm()
{
    before_cpp_main = nullptr;
    after_cpp_main = nullptr;
    mode = failing::none;
}

}  // namespace

// Replacements of the global allocation functions, on malloc and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    if (mode == failing::foreign)
        throw foreign_failure{};
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string sentinel = "the output of an earlier run\n";

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("inc");
        t.make_dir("out");
        target = t.file("out/out.txt");
        t.write("inc/h.h", "in h: A __FILE__ __LINE__\n#define FROM_H \x82\xA0\n");
        t.write("q.h", "quoted\n");
        t.write("inc/\x82\xA0.h", "in a file whose name is not ASCII: __FILE__\n");
        t.write("main.c",
                "#define N 10\n#undef C\n#define C c\n"
                "#define SUM N + 1 + 2 + 3 + 4 + 5\n#define A_LONGER_NAME_THAN_MOST a b c d e f g h i j\n"
                "#include <h.h>\n#include <\x82\xA0.h>\n#include \"" +
                    t.file("q.h") + "\"\nint a = N + A + FROM_H + SUM; A_LONGER_NAME_THAN_MOST /* N */ \"N\" 'N' // N\n"
                    "#if N\nyes\n#elif 0\n#else\nno\n#endif\n#ifdef B\nB\n#endif\n#ifndef Z\nz\n#endif\n"
                    "#pragma keep\n\"\"\"\nverbatim N\n\"\"\"\n\x88\x9F\xFB\xFC\xB1 __LINE__ C\n");
        args = {"-DA=1", "-DB=\x82\xA0", "-UC", "-I" + t.file("inc")};
        args.push_back(t.file("main.c"));
    }
    void TearDown() override
    {
        disarm();
        scanner_buffer_limit = default_scanner_buffer_limit;
        output_piece_size = default_output_piece_size;
        platform_unnamed_output_files = true;
    }

    // The output goes into a named new file, which shows in the directory,
    // a byte at a time while the run goes on.
    void write_in_named_pieces()
    {
        output_piece_size = 1;
        platform_unnamed_output_files = false;
    }

    // The output of the job when memory does not run out.
    std::string reference()
    {
        std::vector<std::string> with_output = args;
        with_output.insert(with_output.begin(), "-o" + target);
        call_result r = call_sjpp(with_output);
        EXPECT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return read_file(target);
    }

    // Every allocation of the job fails in turn, in the given way; after
    // each failed run the job runs again and gives the reference output.
    void fail_every_allocation(failing how, bool to_stdout)
    {
        const std::string message = how == failing::foreign ? "Internal error\r\n" : "Out of memory\r\n";
        const std::string expected = reference();
        ASSERT_FALSE(expected.empty());
        const std::size_t descriptors = open_descriptor_count();
        std::vector<std::string> job = args;
        if (!to_stdout)
            job.insert(job.begin(), "-o" + target);
        long n = 0;
        for (;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            write_file(target, sentinel);
            arm(how, n);
            call_result r = call_sjpp(job);
            disarm();
            if (!failed) {
                // The job needs fewer allocations than n: it ran through.
                EXPECT_EQ(r.result, 0) << r.err;
                EXPECT_EQ(to_stdout ? r.out : read_file(target), expected);
                break;
            }
            ASSERT_EQ(r.result, 1);
            ASSERT_EQ(r.err, message);
            ASSERT_EQ(r.out, "");
            ASSERT_EQ(read_file(target), sentinel);
            ASSERT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
            ASSERT_EQ(open_descriptor_count(), descriptors);

            call_result again = call_sjpp(job);
            ASSERT_EQ(again.result, 0) << again.err;
            ASSERT_EQ(to_stdout ? again.out : read_file(target), expected);
        }
        EXPECT_GT(n, 50) << "the job should make many allocations";
        EXPECT_FALSE(leak_check_found_leaks());
    }

    scratch_tree t;
    std::string target;
    std::vector<std::string> args;
};

TEST_F(OutOfMemory, EachAllocationFailingOnceToFile) { fail_every_allocation(failing::once, false); }
TEST_F(OutOfMemory, EachAllocationFailingOnceToStandardOutput) { fail_every_allocation(failing::once, true); }
TEST_F(OutOfMemory, MemoryStayingExhaustedToFile) { fail_every_allocation(failing::from_then_on, false); }
TEST_F(OutOfMemory, MemoryStayingExhaustedToStandardOutput) { fail_every_allocation(failing::from_then_on, true); }
TEST_F(OutOfMemory, UnknownFailureIsAnInternalError) { fail_every_allocation(failing::foreign, false); }

// Abandoned while its output is being written: the new file is removed.
TEST_F(OutOfMemory, EachAllocationFailingOnceWhileWrittenInPieces)
{
    write_in_named_pieces();
    fail_every_allocation(failing::once, false);
}
TEST_F(OutOfMemory, MemoryStayingExhaustedWhileWrittenInPieces)
{
    write_in_named_pieces();
    fail_every_allocation(failing::from_then_on, false);
}
TEST_F(OutOfMemory, UnknownFailureWhileWrittenInPieces)
{
    write_in_named_pieces();
    fail_every_allocation(failing::foreign, false);
}

TEST_F(OutOfMemory, WhileReportingAFatalScannerCondition)
{
    // A match too long for the buffer is fatal; memory then runs out at
    // every point of that run, also while the fatal message is reported.
    scanner_buffer_limit = 65536;
    t.write("long.c", "#define X 1\nX " + std::string(200000, 'w') + "\n");
    const std::vector<std::string> job = {"-o" + target, t.file("long.c")};
    write_file(target, sentinel);
    call_result r = call_sjpp(job);
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.err, "fatal error - scanner input buffer overflow\r\n");

    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        arm(failing::from_then_on, n);
        r = call_sjpp(job);
        disarm();
        ASSERT_EQ(r.result, 1);
        ASSERT_EQ(read_file(target), sentinel);
        if (!failed) {
            EXPECT_EQ(r.err, "fatal error - scanner input buffer overflow\r\n");
            break;
        }
        ASSERT_TRUE(r.err == "Out of memory\r\n" || r.err == "fatal error - scanner input buffer overflow\r\n") << r.err;
    }
    scanner_buffer_limit = default_scanner_buffer_limit;
    r = call_sjpp(job);
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_FALSE(leak_check_found_leaks());
}

}  // namespace
