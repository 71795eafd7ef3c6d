// A call of cpp_main that starts while another is running is refused with
// one line on standard error and result 1, and the running call goes on as
// if nothing happened. The running call is held inside the library by
// writing its output to a FIFO nobody reads yet; the overlapping calls come
// from a second thread and from a signal handler on the held thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sjpp.h"
#include "support.h"

namespace {

const std::string refusal = "error [1]: cpp_main is already running\r\n";

std::atomic<int> handler_result{-1};
char handler_arg0[] = "sjpp";
char handler_arg1[] = "-DN=99";
char handler_arg2[] = "handler.c";
char *handler_argv[] = {handler_arg0, handler_arg1, handler_arg2, nullptr};

void call_from_handler(int) { handler_result = cpp_main(3, handler_argv); }

// Whether thread `tid` of this process is inside an open of a file.
bool blocked_in_open(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(in >> number))
        return false;
#ifdef SYS_open
    if (number == SYS_open)
        return true;
#endif
    return number == SYS_openat;
}

TEST(OverlappingCalls, RefusedWhileAnotherCallRuns)
{
    scratch_tree t;
    t.write("main.c", "#define N 10\nN M\n#include \"inc.h\"\nN\n");
    t.write("inc.h", "#define M 20\nM\n");
    ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0600), 0);

    // The output as a call alone gives it.
    job_result alone = call_sjpp_to_file({"-I" + t.path(), "-o" + t.file("alone.out"), t.file("main.c")},
                                         t.file("alone.out"));
    ASSERT_EQ(alone.result, 0) << alone.err;

    struct sigaction action = {}, saved_action = {};
    action.sa_handler = call_from_handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &saved_action), 0);

    // Standard error goes to a file for the whole overlap.
    std::fflush(stderr);
    int saved_stderr = ::dup(2);
    int err_fd = ::open(t.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved_stderr, 0);
    ASSERT_GE(err_fd, 0);
    ::dup2(err_fd, 2);

    std::atomic<pid_t> held_tid{0};
    int held_result = -1;
    std::thread held([&] {
        held_tid = static_cast<pid_t>(::syscall(SYS_gettid));
        held_result = call_sjpp_uncaptured({"-I" + t.path(), "-o" + t.file("fifo"), t.file("main.c")});
    });
    while (held_tid == 0 || !blocked_in_open(held_tid))
        std::this_thread::yield();

    // From another thread, and from a handler running on the held thread.
    int other_result = call_sjpp_uncaptured({"-DM=5", "-o" + t.file("other.out"), t.file("main.c")});
    ::pthread_kill(held.native_handle(), SIGUSR1);
    while (handler_result == -1)
        std::this_thread::yield();

    // Now let the held call write its output.
    std::string through_fifo;
    {
        std::ifstream fifo(t.file("fifo"), std::ios::binary);
        std::ostringstream all;
        all << fifo.rdbuf();
        through_fifo = all.str();
    }
    held.join();

    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
    ::close(err_fd);
    ::sigaction(SIGUSR1, &saved_action, nullptr);

    EXPECT_EQ(other_result, 1);
    EXPECT_EQ(handler_result, 1);
    EXPECT_EQ(held_result, 0);
    EXPECT_EQ(through_fifo, alone.output);
    EXPECT_EQ(t.read("err"), refusal + refusal);
    EXPECT_FALSE(t.exists("other.out"));

    // Once the held call has returned, calls run again.
    job_result after = call_sjpp_to_file({"-I" + t.path(), "-o" + t.file("after.out"), t.file("main.c")},
                                         t.file("after.out"));
    EXPECT_EQ(after.result, 0) << after.err;
    EXPECT_EQ(after.output, alone.output);
    handler_result = -1;
}

}  // namespace
