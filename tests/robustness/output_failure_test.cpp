// Output is complete or absent: when standard output or the output file
// cannot take the whole text, the run fails with a message, an existing
// output file keeps its bytes and no temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/test_switches.h"
#include "support.h"

namespace {

const std::string sentinel = "the output of an earlier run\n";

// Points standard output at another descriptor for its lifetime.
class stdout_to {
public:
    explicit stdout_to(int fd)
    {
        std::fflush(stdout);
        saved = ::dup(1);
        ::dup2(fd, 1);
    }
    ~stdout_to()
    {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }

private:
    int saved;
};

class OutputFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.write("small.c", "x\n");
        t.write("large.c", large_text());
    }
    scratch_tree t;
};

TEST_F(OutputFailure, StandardOutputFull)
{
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const char *name : {"small.c", "large.c"}) {
        SCOPED_TRACE(name);
        call_result r;
        {
            stdout_to redirect(full);
            r = call_sjpp_keep_stdout({t.file(name)});
        }
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.err, "error [1]: Cannot write standard output\r\n");
    }
    ::close(full);

    // Nothing of the failed output is held back for the next run.
    call_result r = call_sjpp({t.file("small.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(r.out, unchanged_output(t.file("small.c"), "x\n"));
}

TEST_F(OutputFailure, StandardOutputClosedOrBroken)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // A host that ignores SIGPIPE sees the write fail with EPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    call_result r;
    {
        stdout_to redirect(fds[1]);
        r = call_sjpp_keep_stdout({t.file("small.c")});
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(fds[1]);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write standard output\r\n");

    int closed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // writes to it fail with EBADF
    {
        stdout_to redirect(closed);
        r = call_sjpp_keep_stdout({t.file("large.c")});
    }
    ::close(closed);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write standard output\r\n");
}

TEST_F(OutputFailure, DeviceThatCannotTakeTheText)
{
    call_result r = call_sjpp({"-o/dev/full", t.file("small.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: /dev/full\r\n");
}

// Checks one failing write to dir/out.txt: over an existing file and to a new one.
void expect_write_failure(const scratch_tree &t, const std::string &dir, const std::string &input,
                          const std::vector<std::string> &others)
{
    const std::string target = dir + "/out.txt";
    write_file(target, sentinel);
    call_result r = call_sjpp({"-o" + target, input});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: " + target + "\r\n");
    EXPECT_EQ(read_file(target), sentinel);
    std::vector<std::string> expected = others;
    expected.push_back("out.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(t.entries(dir.substr(t.path().size() + 1)), expected) << "a temporary file was left behind";

    ::unlink(target.c_str());
    r = call_sjpp({"-o" + target, input});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: " + target + "\r\n");
    EXPECT_FALSE(path_exists(target));
    EXPECT_EQ(t.entries(dir.substr(t.path().size() + 1)), others);
}

TEST_F(OutputFailure, FileSizeLimitStopsTheWrite)
{
    t.make_dir("out");
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    expect_write_failure(t, t.file("out"), t.file("large.c"), {});

    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    // With room it works, over the same file.
    call_result r = call_sjpp({"-o" + t.file("out/out.txt"), t.file("large.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(t.read("out/out.txt"), unchanged_output(t.file("large.c"), large_text()));
}

// A small file system of its own; the tests skip where mounting is not allowed.
class FullDisk : public OutputFailure {
protected:
    void SetUp() override
    {
        OutputFailure::SetUp();
        t.make_dir("mnt");
        mnt = t.file("mnt");
        if (::mount("sjpp-test", mnt.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                         << "); FileSizeLimitStopsTheWrite covers the failing write";
        mounted = true;
    }
    void TearDown() override
    {
        output_piece_size = default_output_piece_size;
        if (mounted)
            ::umount2(mnt.c_str(), MNT_DETACH);
    }
    // Fills the file system but for the given number of bytes.
    void fill_leaving(std::size_t room)
    {
        write_file(mnt + "/filler", "");
        int fd = ::open((mnt + "/filler").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        ::close(fd);
        // Give back what the test needs, then some.
        struct stat st;
        ASSERT_EQ(::stat((mnt + "/filler").c_str(), &st), 0);
        ASSERT_EQ(::truncate((mnt + "/filler").c_str(), st.st_size > static_cast<off_t>(room) ? st.st_size - room : 0), 0);
    }
    std::string mnt;
    bool mounted = false;
};

TEST_F(FullDisk, NoRoomForTheOutput)
{
    write_file(mnt + "/out.txt", sentinel);
    fill_leaving(16 * 1024);
    expect_write_failure(t, mnt, t.file("large.c"), {"filler"});

    // A small output still fits, and replaces the file.
    write_file(mnt + "/out.txt", sentinel);
    call_result r = call_sjpp({"-o" + mnt + "/out.txt", t.file("small.c")});
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(read_file(mnt + "/out.txt"), unchanged_output(t.file("small.c"), "x\n"));
    EXPECT_EQ(t.entries("mnt"), (std::vector<std::string>{"filler", "out.txt"}));
}

// The disk fills while the output is written during the scan: the failure
// is reported after it, and only when the input gave no error; the new file
// is gone either way.
TEST_F(FullDisk, NoRoomWhileTheScanWritesTheOutput)
{
    output_piece_size = 4096;
    const std::string text = large_text();
    t.write("late.c", text + "#else\n");
    write_file(mnt + "/out.txt", sentinel);
    fill_leaving(16 * 1024);
    call_result r = call_sjpp({"-o" + mnt + "/out.txt", t.file("late.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [" + t.file("late.c") + ":" +
                         std::to_string(std::count(text.begin(), text.end(), '\n') + 1) + "]: Unexpected #else\r\n");
    EXPECT_EQ(read_file(mnt + "/out.txt"), sentinel);
    EXPECT_EQ(t.entries("mnt"), (std::vector<std::string>{"filler", "out.txt"}));
    expect_write_failure(t, mnt, t.file("large.c"), {"filler"});
}

TEST_F(FullDisk, ReadOnlyFileSystem)
{
    write_file(mnt + "/out.txt", sentinel);
    ASSERT_EQ(::mount("sjpp-test", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    call_result r = call_sjpp({"-o" + mnt + "/out.txt", t.file("small.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot open output file: " + mnt + "/out.txt\r\n");
    EXPECT_EQ(read_file(mnt + "/out.txt"), sentinel);
    EXPECT_EQ(t.entries("mnt"), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputFailure, FailedRenameKeepsTheTarget)
{
    t.make_dir("out");
    const std::string target = t.file("out/out.txt");
    write_file(target, sentinel);
    int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no file attributes on this file system";
    }
    int immutable = flags | FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
        ::close(fd);
        GTEST_SKIP() << "cannot make a file immutable here (" << std::strerror(errno) << ")";
    }
    // The complete text is written beside the target, and renaming it over
    // the immutable target fails.
    call_result r = call_sjpp({"-o" + target, t.file("small.c")});
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "error [1]: Cannot write output file: " + target + "\r\n");
    EXPECT_EQ(read_file(target), sentinel);
    EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputFailure, ReplacedFileKeepsItsModeAndLinksStay)
{
    t.make_dir("out");
    const std::string target = t.file("out/out.txt");
    write_file(target, sentinel);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    call_result r = call_sjpp({"-o" + target, t.file("small.c")});
    ASSERT_EQ(r.result, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(target), unchanged_output(t.file("small.c"), "x\n"));

    // A symbolic link as target stays a link; the file it names is replaced.
    write_file(t.file("linked"), sentinel);
    ASSERT_EQ(::chmod(t.file("linked").c_str(), 0604), 0);
    ASSERT_EQ(::symlink(t.file("linked").c_str(), t.file("out/link").c_str()), 0);
    r = call_sjpp({"-o" + t.file("out/link"), t.file("small.c")});
    ASSERT_EQ(r.result, 0) << r.err;
    ASSERT_EQ(::lstat(t.file("out/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(t.file("linked").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(read_file(t.file("linked")), unchanged_output(t.file("small.c"), "x\n"));
    EXPECT_EQ(t.entries("out"), (std::vector<std::string>{"link", "out.txt"}));
}

TEST_F(OutputFailure, FailedRunWritesNothingAnywhere)
{
    t.make_dir("out");
    const std::string target = t.file("out/out.txt");
    t.write("bad.c", large_text() + "#endif\n");
    write_file(target, sentinel);
    call_result r = call_sjpp({"-o" + target, t.file("bad.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(read_file(target), sentinel);
    EXPECT_EQ(t.entries("out"), std::vector<std::string>{"out.txt"});
    r = call_sjpp({t.file("bad.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "");
}

}  // namespace
