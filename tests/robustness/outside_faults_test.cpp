// Faults that come from outside the preprocessing: signals raised by failing
// writes, a host thread creating files while a call writes its output, and a
// process killed while its output is written.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "driver/test_switches.h"
#include "platform/platform.h"
#include "sjpp.h"
#include "support.h"

namespace {

const std::string sentinel = "the output of an earlier run\n";

// Which of SIGPIPE and SIGXFSZ this thread blocks and has pending.
std::string signal_state()
{
    sigset_t blocked, pending;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    ::sigpending(&pending);
    std::string state = "blocked:";
    for (auto [signal, name] : {std::pair{SIGPIPE, " PIPE"}, std::pair{SIGXFSZ, " XFSZ"}})
        if (sigismember(&blocked, signal))
            state += name;
    state += " pending:";
    for (auto [signal, name] : {std::pair{SIGPIPE, " PIPE"}, std::pair{SIGXFSZ, " XFSZ"}})
        if (sigismember(&pending, signal))
            state += name;
    return state;
}

// What a call made in a child process did: how the child ended, what it
// wrote on standard error, and its signal state before and after the call.
struct child_outcome {
    int status = 0;
    std::string err, before, after;
};

// Forks; the child runs setup (which may point descriptors 1 and 2 elsewhere
// and change signals), calls cpp_main once and exits with its result.
// Standard error goes to a file unless setup points it elsewhere.
child_outcome call_in_child(const scratch_tree &t, const std::vector<std::string> &args,
                            const std::function<void()> &setup)
{
    const std::string err_path = t.file("child.err"), state_path = t.file("child.state");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::close(err);
        setup();
        std::string before = signal_state();
        int result = call_sjpp_uncaptured(args);
        write_file(state_path, before + "\n" + signal_state());
        std::_Exit(result);
    }
    child_outcome outcome;
    ::waitpid(pid, &outcome.status, 0);
    outcome.err = path_exists(err_path) ? read_file(err_path) : "";
    std::string state = path_exists(state_path) ? read_file(state_path) : "\n";
    outcome.before = state.substr(0, state.find('\n'));
    outcome.after = state.substr(state.find('\n') + 1);
    ::unlink(err_path.c_str());
    ::unlink(state_path.c_str());
    return outcome;
}

void set_disposition(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigaction(signal, &action, nullptr);
}

void block(int signal)
{
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

// A pipe whose reading end is closed: every write to it fails with EPIPE.
int broken_pipe()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    ::close(fds[0]);
    return fds[1];
}

void limit_file_size(rlim_t bytes)
{
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class WriteSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.write("large.c", large_text());
        t.write("bad.c", "#endif\n");
        t.make_dir("out");
    }
    scratch_tree t;
};

// A failing write never ends the host: the call fails with its message and
// result 1, the signal the write raised is taken back, and the host's mask
// is as it was. A signal the host blocks itself is left to the host, and one
// already pending is never swallowed.
TEST_F(WriteSignals, NoSignalEndsTheCall)
{
    const std::string target = t.file("out/out.txt");
    const std::string stdout_message = "error [1]: Cannot write standard output\r\n";
    const std::string file_message = "error [1]: Cannot write output file: " + target + "\r\n";
    struct {
        const char *name;
        bool to_file;                 // -o out/out.txt, else standard output
        bool target_exists;           // out/out.txt holds the sentinel before
        std::function<void()> setup;  // in the child, before the call
        std::string err, after;
    } cases[] = {
        {"closed pipe, SIGPIPE default", false, false,
         [] {
             set_disposition(SIGPIPE, SIG_DFL);
             ::dup2(broken_pipe(), 1);
         },
         stdout_message, "blocked: pending:"},
        {"closed pipe, SIGPIPE ignored", false, false,
         [] {
             set_disposition(SIGPIPE, SIG_IGN);
             ::dup2(broken_pipe(), 1);
         },
         stdout_message, "blocked: pending:"},
        {"closed pipe, SIGPIPE blocked by the host, one pending", false, false,
         [] {
             set_disposition(SIGPIPE, SIG_DFL);
             block(SIGPIPE);
             ::raise(SIGPIPE);
             ::dup2(broken_pipe(), 1);
         },
         stdout_message, "blocked: PIPE pending: PIPE"},
        {"closed pipe, SIGPIPE blocked by the host, none pending", false, false,
         [] {
             set_disposition(SIGPIPE, SIG_DFL);
             block(SIGPIPE);
             ::dup2(broken_pipe(), 1);
         },
         stdout_message, "blocked: PIPE pending: PIPE"},
        {"new -o file over the size limit, SIGXFSZ default", true, false,
         [] {
             set_disposition(SIGXFSZ, SIG_DFL);
             limit_file_size(64 * 1024);
         },
         file_message, "blocked: pending:"},
        {"existing -o file over the size limit, SIGXFSZ default", true, true,
         [] {
             set_disposition(SIGXFSZ, SIG_DFL);
             limit_file_size(64 * 1024);
         },
         file_message, "blocked: pending:"},
        {"-o file over the size limit, SIGXFSZ blocked by the host", true, false,
         [] {
             set_disposition(SIGXFSZ, SIG_DFL);
             block(SIGXFSZ);
             limit_file_size(64 * 1024);
         },
         file_message, "blocked: XFSZ pending: XFSZ"},
        {"standard output a file over the size limit, SIGXFSZ default", false, false,
         [this] {
             set_disposition(SIGXFSZ, SIG_DFL);
             limit_file_size(64 * 1024);
             int file = ::open(t.file("out/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ::dup2(file, 1);
         },
         stdout_message, "blocked: pending:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(t.file("out/stdout.txt").c_str());
        ::unlink(target.c_str());
        if (c.target_exists)
            write_file(target, sentinel);
        std::vector<std::string> args{t.file("large.c")};
        if (c.to_file)
            args.push_back("-o" + target);
        child_outcome r = call_in_child(t, args, c.setup);
        EXPECT_EQ(how_it_ended(r.status), "exit 1");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.after, c.after) << "before the call: " << r.before;
        if (c.to_file) {
            std::vector<std::string> expected;
            if (c.target_exists) {
                EXPECT_EQ(read_file(target), sentinel);
                expected.push_back("out.txt");
            }
            EXPECT_EQ(t.entries("out"), expected) << "a temporary file was left behind";
        }
    }
}

// When standard error itself cannot be written, the messages are lost, the
// call still fails, and nothing else changes.
TEST_F(WriteSignals, BrokenStandardErrorStillFailsTheCall)
{
    for (void (*disposition)(int) : {SIG_DFL, SIG_IGN}) {
        child_outcome r = call_in_child(t, {t.file("bad.c"), "-o" + t.file("out/out.txt")}, [disposition] {
            set_disposition(SIGPIPE, disposition);
            ::dup2(broken_pipe(), 2);
        });
        EXPECT_EQ(how_it_ended(r.status), "exit 1");
        EXPECT_EQ(r.after, "blocked: pending:");
        EXPECT_TRUE(t.entries("out").empty());
    }
}

// A successful call changes nothing of the host's signal state either.
TEST_F(WriteSignals, SuccessfulCallLeavesTheMaskAsItWas)
{
    for (bool host_blocks : {false, true}) {
        SCOPED_TRACE(host_blocks ? "host blocks both" : "host blocks neither");
        child_outcome r = call_in_child(t, {t.file("large.c"), "-o" + t.file("out/out.txt")}, [host_blocks] {
            if (host_blocks) {
                block(SIGPIPE);
                block(SIGXFSZ);
            }
        });
        EXPECT_EQ(how_it_ended(r.status), "exit 0") << r.err;
        EXPECT_EQ(r.after, r.before);
        EXPECT_EQ(t.read("out/out.txt"), unchanged_output(t.file("large.c"), large_text()));
    }
}

mode_t mode_of(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Restores the process's umask and the way replacements are written.
class CreationMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_mask = ::umask(022);
        ::umask(saved_mask);
        t.write("small.c", "x\n");
    }
    void TearDown() override
    {
        ::umask(saved_mask);
        platform_unnamed_output_files = true;
    }
    scratch_tree t;
    mode_t saved_mask = 022;
};

// A new output file gets 0666 less the umask, an existing one keeps its mode,
// whether the replacement starts out unnamed or named.
TEST_F(CreationMode, NewFilesFollowTheUmaskExistingOnesKeepTheirMode)
{
    struct {
        mode_t umask, existing, expected;  // existing 0: no file before the call
    } cases[] = {
        {022, 0, 0644}, {027, 0, 0640}, {077, 0, 0600}, {0, 0, 0666},
        {077, 0644, 0644}, {022, 0600, 0600}, {0, 0751, 0751},
    };
    for (bool unnamed : {true, false}) {
        platform_unnamed_output_files = unnamed;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + " replacement, umask " +
                         std::to_string(c.umask) + ", existing mode " + std::to_string(c.existing));
            const std::string target = t.file("out.c");
            ::unlink(target.c_str());
            if (c.existing) {
                write_file(target, sentinel);
                ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
            }
            ::umask(c.umask);
            call_result r = call_sjpp({"-o" + target, t.file("small.c")});
            ::umask(saved_mask);
            ASSERT_EQ(r.result, 0) << r.err;
            EXPECT_EQ(mode_of(target), c.expected);
            EXPECT_EQ(t.read("out.c"), unchanged_output(t.file("small.c"), "x\n"));
            EXPECT_EQ(t.entries(), (std::vector<std::string>{"out.c", "small.c"}));
        }
    }
}

// The process's umask is never borrowed: files that another thread creates
// while calls write new output files all get the mode the umask gives.
TEST_F(CreationMode, AnotherThreadsFilesNeverSeeABorrowedUmask)
{
    ::umask(022);
    t.make_dir("other");
    std::atomic<bool> done{false};
    std::atomic<int> created{0}, wrong{0};
    std::thread other([&] {
        const std::string name = t.file("other/f");
        while (!done) {
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                struct stat st;
                if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0644)
                    ++wrong;
                ::close(fd);
                ++created;
            }
            ::unlink(name.c_str());
        }
    });
    for (bool unnamed : {true, false}) {
        platform_unnamed_output_files = unnamed;
        for (int i = 0; i < 500; ++i) {
            call_result r = call_sjpp({"-o" + t.file("new.out"), t.file("small.c")});
            ASSERT_EQ(r.result, 0) << r.err;
            ASSERT_EQ(mode_of(t.file("new.out")), 0644u);
            ::unlink(t.file("new.out").c_str());
        }
    }
    done = true;
    other.join();
    EXPECT_GT(created, 0);
    EXPECT_EQ(wrong, 0) << "of " << created << " files created meanwhile";
}

// Whether one of the process's descriptors names a file in dir (an unnamed
// file there shows as "dir/#inode (deleted)").
bool has_file_open_in(pid_t pid, const std::string &dir)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = ::opendir(fds.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent *e = ::readdir(d)) {
        char target[4096];
        ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)).rfind(dir + "/", 0) == 0)
            found = true;
    }
    ::closedir(d);
    return found;
}

// A process killed while it writes its output leaves the target whole (old
// or new) and nothing beside it.
TEST(KilledWriter, LeavesNoFileBehind)
{
    scratch_tree t;
    t.make_dir("out");
    int probe = ::open(t.file("out").c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "no unnamed files on this file system (" << std::strerror(errno)
                     << "): a kill may leave the named replacement there";
    ::close(probe);
    std::string text;
    for (int i = 0; text.size() < (24u << 20); ++i)
        text += "line " + std::to_string(i) + " of a long output\n";
    t.write("big.c", text);
    const std::string target = t.file("out/out.c");
    const std::string expected = unchanged_output(t.file("big.c"), text);
    int killed_while_writing = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write_file(target, sentinel);
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::_Exit(call_sjpp_uncaptured({"-o" + target, t.file("big.c")}));
        }
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            if (has_file_open_in(pid, t.file("out"))) {
                // Somewhere into the write: a little later each round.
                ::usleep(static_cast<useconds_t>(round * 2000));
                ::kill(pid, round % 2 ? SIGTERM : SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
        }
        if (WIFSIGNALED(status))
            ++killed_while_writing;
        else
            EXPECT_EQ(how_it_ended(status), "exit 0");
        EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.c"}) << "a temporary file was left behind";
        std::string now = read_file(target);
        EXPECT_TRUE(now == sentinel || now == expected) << "the target holds " << now.size() << " bytes";
    }
    EXPECT_GT(killed_while_writing, 0) << "no round was killed while writing";
}

}  // namespace
