#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <dirent.h>
#include <vector>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "command_face/command_support.h"
#include "driver/test_switches.h"
#include "platform/platform.h"
#include "support.h"

namespace {

// Takes the length from size and not from the ending zero byte, so zero bytes within a file are
// kept.
std::string content(const file_text &text) { return std::string(text.bytes.get(), text.size); }

// Without a text mode in the runtime the bytes come as stored; the source
// reads them as text (see source_buffer_test).
TEST(TextFileReading, DeliversTheStoredBytesAndAZeroByte)
{
    using namespace std::string_literals;
    // These hold what a text mode could change: carriage returns with and without line feeds, and
    // 0x1A in the middle and at the start. The s suffix keeps the embedded zero byte from ending
    // its string. The 4096 bytes fill a page of the usual size exactly, so the zero byte after
    // them needs room of its own.
    const std::string contents[] = {"a\r\nb\r\n", "a\rb\r", "ab\x1A" "cd\r\n", "\x1A" "abc", "a\0b"s, "x",
                                    std::string(4096, 'y'), std::string(100000, 'z') + "\r\n"};
    scratch_tree dir;
    for (const std::string &raw : contents) {
        SCOPED_TRACE(shown(raw.substr(0, 16)));
        dir.write("f", raw);
        file_text text;
        ASSERT_TRUE(read_text_file(dir.file("f").c_str(), text));
        EXPECT_EQ(shown(content(text)), shown(raw));
        EXPECT_EQ(text.bytes[text.size], '\0');
        EXPECT_FALSE(text.text_mode_applied);
    }
}

// Large files, which are read into memory of another kind, come whole too.
TEST(TextFileReading, DeliversLargeFilesWhole)
{
    scratch_tree dir;
    byte_source random(5);
    // One byte below 4 MiB, exactly 4 MiB, and a size above 9 MiB that is no multiple of a page.
    for (std::size_t size : {(std::size_t(4) << 20) - 1, std::size_t(4) << 20, (std::size_t(9) << 20) + 12345}) {
        SCOPED_TRACE(size);
        std::string raw = random.bytes(size);
        dir.write("big", raw);
        file_text text;
        ASSERT_TRUE(read_text_file(dir.file("big").c_str(), text));
        ASSERT_EQ(text.size, size);
        // A plain comparison, since EXPECT_EQ would print megabytes of random bytes on a mismatch.
        EXPECT_TRUE(content(text) == raw);
        EXPECT_EQ(text.bytes[text.size], '\0');
    }
}

// A regular file whose status gives no size still delivers all its bytes.
TEST(TextFileReading, ReadsPastTheSizeTheStatusGives)
{
    // These two give a size of 0 in their status but have content, so a reader that went by
    // st_size alone would deliver nothing.
    for (const char *path : {"/proc/self/environ", "/proc/self/cmdline"}) {
        SCOPED_TRACE(path);
        struct stat st;
        ASSERT_EQ(::stat(path, &st), 0);
        ASSERT_TRUE(S_ISREG(st.st_mode));
        ASSERT_EQ(st.st_size, 0);
        std::string expected = read_file(path);
        ASSERT_FALSE(expected.empty());
        file_text text;
        ASSERT_TRUE(read_text_file(path, text));
        EXPECT_EQ(shown(content(text)), shown(expected));
        EXPECT_EQ(text.bytes[text.size], '\0');
    }
}

TEST(TextFileReading, RefusesWhatIsNotARegularFile)
{
    scratch_tree dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    // Reading /dev/zero would never end, and a blocking open of a FIFO without a writer would wait
    // forever, so a wrongly accepted path may show as a test that does not finish.
    for (std::string path : {dir.file("missing"), dir.file("sub"), dir.file("fifo"), std::string("/dev/null"),
                             std::string("/dev/zero"), std::string("")}) {
        SCOPED_TRACE(path);
        file_text text;
        EXPECT_FALSE(read_text_file(path.c_str(), text));
        EXPECT_EQ(text.bytes, nullptr);
        EXPECT_EQ(text.size, 0u);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// What the runtime keeps of the processor agrees with what it says itself.
TEST(Processor, Avx2AsTheProcessorReportsIt)
{
    __builtin_cpu_init();
    // The answer is yes only when popcnt is there as well, so code chosen by processor_has_avx2
    // may use both.
    EXPECT_EQ(processor_has_avx2(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
}
#endif

#ifdef __linux__
// 2 MiB, the size of a huge page on x86-64. The rounding in the test below needs a power of two.
constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;

// The address ranges of the mappings the system marks for huge pages ("hg"
// among their VmFlags) that overlap [low, high).
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> huge_marked(std::uintptr_t low, std::uintptr_t high)
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> marked;
    std::FILE *maps = std::fopen("/proc/self/smaps", "r");
    if (!maps)
        return marked;
    char line[512];
    // Kept across lines because smaps gives a mapping's address line first and its VmFlags line
    // later; the flags belong to the last range read.
    std::uintptr_t start = 0, end = 0;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long a, b;
        // Only address lines begin with two hexadecimal numbers joined by a dash, so a detail line
        // never yields both.
        if (std::sscanf(line, "%lx-%lx ", &a, &b) == 2) {
            start = a;
            end = b;
        } else if (std::string_view(line).substr(0, 8) == "VmFlags:" && std::strstr(line, " hg") && start < high &&
                   end > low) {
            marked.emplace_back(start, end);
        }
    }
    std::fclose(maps);
    return marked;
}

// Only the whole huge pages inside a block are advised: memory around it,
// which other allocations may own, keeps its pages.
TEST(HugePageAdvice, MarksOnlyTheWholeHugePagesInsideTheBlock)
{
    // Large enough for any block after rounding: the boundary lies less than one huge page in, and
    // the farthest block ends 3 huge pages and 13122 bytes after it.
    std::size_t length = 8 * huge_page;
    void *mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::uintptr_t low = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to a huge-page boundary: adding 2 MiB less one and clearing the low 21 bits moves
    // any address up to the next boundary and leaves an aligned one alone.
    std::uintptr_t aligned = (low + huge_page - 1) & ~(huge_page - 1);
    // Tries the advice on one huge page first; a kernel without huge-page support refuses it, and
    // the test is then skipped, not failed.
    if (::madvise(reinterpret_cast<void *>(aligned), huge_page, MADV_NOHUGEPAGE) != 0) {
        ::munmap(mapped, length);
        GTEST_SKIP() << "the system has no huge-page advice";
    }
    struct block {
        std::uintptr_t offset;  // from the first huge-page boundary in the mapping
        std::size_t size;
        std::uintptr_t first, end;  // the advised range, as offsets; equal when none
    };
    // A block's start is rounded up and its end down. The first runs from 12345 to 3 huge pages +
    // 13122, which leaves pages 1 to 3, two whole ones. The third runs from 100 to 1 huge page +
    // 100; both ends round to 1, so nothing is left to advise.
    const block blocks[] = {
        {12345, 3 * huge_page + 777, huge_page, 3 * huge_page},  // starts and ends inside huge pages
        {0, 2 * huge_page, 0, 2 * huge_page},                     // exactly two
        {100, huge_page, 0, 0},                                   // no whole one inside
        {4096, 2 * huge_page - 4096, huge_page, 2 * huge_page},  // starts after a boundary, ends on one
        {huge_page - 1, huge_page + 2, huge_page, 2 * huge_page}, // one byte more on either side
    };
    for (const block &b : blocks) {
        SCOPED_TRACE(testing::Message() << "offset " << b.offset << ", size " << b.size);
        // Clears the marks of the block before. It also gives the whole mapping flags that differ
        // from the advised part, so that part is listed in smaps as a range of its own.
        ASSERT_EQ(::madvise(mapped, length, MADV_NOHUGEPAGE), 0);
        advise_huge_pages(reinterpret_cast<void *>(aligned + b.offset), b.size);
        auto marked = huge_marked(low, low + length);
        if (b.first == b.end) {
            EXPECT_TRUE(marked.empty());
        } else {
            ASSERT_EQ(marked.size(), 1u);
            EXPECT_EQ(marked[0].first, aligned + b.first);
            EXPECT_EQ(marked[0].second, aligned + b.end);
        }
    }
    ::munmap(mapped, length);
}
#endif

TEST(FileStatus, TellsKindsApart)
{
    scratch_tree dir;
    dir.write("f", "x");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(query_file_kind(dir.file("f").c_str()), file_kind::regular);
    EXPECT_EQ(query_file_kind(dir.path().c_str()), file_kind::directory);
    EXPECT_EQ(query_file_kind(dir.file("fifo").c_str()), file_kind::other);
    EXPECT_EQ(query_file_kind("/dev/null"), file_kind::other);
    EXPECT_EQ(query_file_kind(dir.file("none").c_str()), file_kind::missing);
    // An empty path counts as missing and is not taken for the current directory.
    EXPECT_EQ(query_file_kind(""), file_kind::missing);
}

// A backslash character is a separator; the second byte 0x5C of a two-byte character is not.
TEST(Paths, BackslashCharactersSeparateOnlyAtTheFileSystem)
{
    scratch_tree dir;
    // If the second byte were taken as a separator, the path would lead through a directory named
    // by 0x95 alone, which does not exist here, and the lookups below would fail.
    const std::string kanji_dir = "\x95\x5C";  // ends in the byte 0x5C
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file(kanji_dir).c_str(), 0700), 0);
    dir.write("sub/f", "in sub");
    dir.write(kanji_dir + "/g", "in kanji dir");
    file_text text;
    // The files were made with forward slashes and are opened with backslashes, so both spellings
    // must lead to the same entry.
    ASSERT_TRUE(read_text_file((dir.path() + "\\sub\\f").c_str(), text));
    EXPECT_EQ(content(text), "in sub");
    ASSERT_TRUE(read_text_file((dir.path() + "\\" + kanji_dir + "\\g").c_str(), text));
    EXPECT_EQ(content(text), "in kanji dir");
    EXPECT_EQ(query_file_kind((dir.path() + "\\" + kanji_dir).c_str()), file_kind::directory);
}

// Sorted because readdir promises no order. Tests compare the whole list, so a temporary file left
// behind shows up as an extra name.
std::vector<std::string> entries(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(path.c_str())) {
        while (dirent *e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opens path (as a replacement only, or devices too), writes data and commits.
output_file::open_result write_whole(const std::string &path, std::string_view data, bool devices = true)
{
    output_file file;
    auto opened = devices ? file.open(path.c_str()) : file.open_replacement(path.c_str());
    // The commit is tried only after a successful write. A failure of either is recorded here, so
    // the returned result speaks of the opening alone.
    if (opened == output_file::open_result::opened && !(file.write(data.data(), data.size()) && file.commit()))
        ADD_FAILURE() << "writing " << path << " failed";
    return opened;
}

TEST(OutputFile, WritesBytesAsGivenAndReplacesKeepingPermissions)
{
    scratch_tree dir;
    // Longer than the new text, so a file overwritten in place without being cut would still show
    // its tail.
    dir.write("out", "old text that is longer");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so the check
    // shows that the old file's permissions were carried over.
    ASSERT_EQ(::chmod(dir.file("out").c_str(), 0640), 0);
    ASSERT_EQ(write_whole(dir.file("out"), "a\nb\r\n"), output_file::open_result::opened);
    EXPECT_EQ(shown(dir.read("out")), shown("a\nb\r\n"));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});  // no temporary left
}

TEST(OutputFile, NewFileGetsCreationPermissions)
{
    scratch_tree dir;
    // The umask belongs to the whole process, so it is put back before the assertion that could
    // leave the test early.
    mode_t mask = ::umask(022);
    output_file::open_result opened = write_whole(dir.file("new"), "x");
    ::umask(mask);
    ASSERT_EQ(opened, output_file::open_result::opened);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("new").c_str(), &st), 0);
    // Creation mode 0666 without the bits of 022 gives 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(OutputFile, RefusesDirectoriesMissingDirectoriesAndEmptyPaths)
{
    scratch_tree dir;
    for (std::string path : {dir.path(), dir.file("missing/out"), std::string("")})
        for (bool devices : {true, false}) {
            SCOPED_TRACE(path + (devices ? " (devices too)" : " (files only)"));
            EXPECT_EQ(write_whole(path, "x", devices), output_file::open_result::cannot_open);
        }
    // A refusal must create neither the missing directory nor a temporary file.
    EXPECT_TRUE(entries(dir.path()).empty());
}

// Pieces written before the commit are in the new file only; the target
// keeps its bytes until then, and for good when the file is discarded or
// dropped, named or not.
TEST(OutputFile, TargetChangesOnlyAtTheCommit)
{
    scratch_tree dir;
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        platform_unnamed_output_files = unnamed;
        // Written anew in each pass, because the pass before ends with the new text in place.
        dir.write("out", "old");
        {
            output_file file;
            ASSERT_EQ(file.open_replacement(dir.file("out").c_str()), output_file::open_result::opened);
            ASSERT_TRUE(file.write("new ", 4));
            ASSERT_TRUE(file.write("text", 4));
            EXPECT_EQ(dir.read("out"), "old");
            file.discard();
            // A discarded file takes no more bytes and cannot be committed.
            EXPECT_FALSE(file.write("more", 4));
            EXPECT_FALSE(file.commit());
        }
        EXPECT_EQ(dir.read("out"), "old");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
        {
            output_file file;  // left without a commit
            ASSERT_EQ(file.open_replacement(dir.file("out").c_str()), output_file::open_result::opened);
            ASSERT_TRUE(file.write("new", 3));
        }
        // The destructor has run by now; without a commit it has to drop the new file and leave
        // the target alone.
        EXPECT_EQ(dir.read("out"), "old");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
        {
            output_file file;
            ASSERT_EQ(file.open_replacement(dir.file("out").c_str()), output_file::open_result::opened);
            ASSERT_TRUE(file.write("new ", 4));
            ASSERT_TRUE(file.write("text", 4));
            EXPECT_EQ(dir.read("out"), "old");
            ASSERT_TRUE(file.commit());
        }
        EXPECT_EQ(dir.read("out"), "new text");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
    }
    // Later tests rely on the global's usual value.
    platform_unnamed_output_files = true;
}

TEST(OutputFile, WritesDevicesStraightThroughOnlyWhenAskedTo)
{
    scratch_tree dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (std::string path : {std::string("/dev/null"), std::string("/dev/full"), dir.file("fifo")}) {
        SCOPED_TRACE(path);
        output_file file;
        // The refusal must come without a blocking open, since opening a FIFO for writing waits
        // until there is a reader.
        EXPECT_EQ(file.open_replacement(path.c_str()), output_file::open_result::not_a_file);
        EXPECT_FALSE(file.write("x", 1));
    }
    EXPECT_EQ(write_whole("/dev/null", "x\n"), output_file::open_result::opened);
    output_file full;
    ASSERT_EQ(full.open("/dev/full"), output_file::open_result::opened);
    // /dev/full fails every write for lack of space. The error shows at the write itself, not
    // first at the commit, because device output goes straight through.
    EXPECT_FALSE(full.write("x\n", 2));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"fifo"});
}

// A symbolic link stays a link: the file it leads to (a relative link counts
// from its own directory) is replaced, and the new file is made in that
// file's directory, named or not, so that the rename stays inside it.
TEST(OutputFile, ReplacesTheFileALinkLeadsTo)
{
    scratch_tree dir;
    dir.make_dir("links");
    dir.make_dir("files");
    ASSERT_EQ(::symlink("../files/target", dir.file("links/link").c_str()), 0);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named new file");
        platform_unnamed_output_files = unnamed;
        dir.write("files/target", "old");
        ASSERT_EQ(::chmod(dir.file("files/target").c_str(), 0640), 0);
        {
            output_file file;
            ASSERT_EQ(file.open_replacement(dir.file("links/link").c_str()), output_file::open_result::opened);
            ASSERT_TRUE(file.write("new", 3));
            EXPECT_EQ(entries(dir.file("links")), std::vector<std::string>{"link"});
            EXPECT_EQ(entries(dir.file("files")).size(), unnamed ? 1u : 2u);
            ASSERT_TRUE(file.commit());
        }
        char text[64] = {};
        ASSERT_GT(::readlink(dir.file("links/link").c_str(), text, sizeof text - 1), 0);
        EXPECT_STREQ(text, "../files/target");
        EXPECT_EQ(dir.read("files/target"), "new");
        struct stat st;
        ASSERT_EQ(::stat(dir.file("files/target").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entries(dir.file("links")), std::vector<std::string>{"link"});
        EXPECT_EQ(entries(dir.file("files")), std::vector<std::string>{"target"});
    }
    platform_unnamed_output_files = true;
}

// Runs write as the user and group nobody (65534) in a child process; its
// exit status: 0 when write returned true.
int as_nobody(const std::function<bool()> &write)
{
    pid_t child = ::fork();
    if (child == 0) {
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                       ::setresuid(65534, 65534, 65534) == 0;
        ::_exit(!dropped ? 2 : write() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A replaced file keeps its owner and group where the process may set them,
// and its set-user-ID, set-group-ID and sticky bits only when it kept both:
// a run as root keeps a file of nobody's as nobody's, set-ID bits and all,
// and a run as nobody over root's set-ID file leaves a plain file of its
// own. The bits are set after the last write, which would clear them. The
// dependency file is written by the same rules.
TEST(OutputFile, KeepsOwnerGroupAndSetIdBitsOnlyWhereAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to own files as others and to run as nobody";
    const unsigned nobody = 65534;
    struct {
        const char *row;
        bool by_nobody;          // the run is nobody's, else root's
        unsigned owner, group, mode;
        unsigned new_owner, new_group, new_mode;
    } cases[] = {
        {"root over nobody's file", false, nobody, nobody, 0644, nobody, nobody, 0644},
        {"root over nobody's set-ID file", false, nobody, nobody, 06755, nobody, nobody, 06755},
        {"root over its own set-user-ID file", false, 0, 0, 04755, 0, 0, 04755},
        {"root over its own sticky file", false, 0, 0, 01755, 0, 0, 01755},
        {"nobody over its own set-ID file", true, nobody, nobody, 06755, nobody, nobody, 06755},
        {"nobody over root's set-ID file", true, 0, 0, 06755, nobody, nobody, 0755},
        {"nobody over a file of root's in its group", true, 0, nobody, 02775, nobody, nobody, 0775},
    };
    for (bool dependency_file : {false, true})
        for (bool unnamed : {true, false})
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.row) + (dependency_file ? ", dependency file" : ", output file") +
                             (unnamed ? ", unnamed new file" : ", named new file"));
                platform_unnamed_output_files = unnamed;
                scratch_tree dir;
                ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
                std::string target = dir.file("out");
                dir.write("out", "old");
                ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
                ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
                auto write = [&] {
                    if (dependency_file)
                        return write_whole_file(target.c_str(), "new");
                    output_file file;
                    return file.open_replacement(target.c_str()) == output_file::open_result::opened &&
                           file.write("new", 3) && file.commit();
                };
                if (c.by_nobody)
                    ASSERT_EQ(as_nobody(write), 0);
                else
                    ASSERT_TRUE(write());
                EXPECT_EQ(dir.read("out"), "new");
                struct stat st;
                ASSERT_EQ(::stat(target.c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, c.new_owner);
                EXPECT_EQ(st.st_gid, c.new_group);
                EXPECT_EQ(st.st_mode & 07777, c.new_mode) << std::oct << (st.st_mode & 07777);
                EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"});
            }
    platform_unnamed_output_files = true;
}

// Where an output path leads: the way it is written and the entry at the end
// of its links, whether a step lay under /proc, whether the end's directory
// resolves into /dev; and when two paths end in one file.
TEST(OutputRoute, FollowsLinksToTheEndAndTellsDevicesApart)
{
    using way = output_route::way;
    scratch_tree dir;
    dir.write("file", "x");
    dir.make_dir("sub");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("file", dir.file("to_file").c_str()), 0);
    ASSERT_EQ(::symlink("../missing", dir.file("sub/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/self/fd/1", dir.file("to_stdout").c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/pts", dir.file("pts").c_str()), 0);
    struct {
        std::string path;
        way how;
        std::string end;
        bool under_proc, device_directory;
    } cases[] = {
        {dir.file("file"), way::replace, dir.file("file"), false, false},
        {dir.file("to_file"), way::replace, dir.file("file"), false, false},
        {dir.file("missing"), way::create, dir.file("missing"), false, false},
        {dir.file("sub/dangling"), way::create, dir.file("sub/../missing"), false, false},
        {dir.file("fifo"), way::write_through, dir.file("fifo"), false, false},
        {dir.file("sub"), way::refuse, dir.file("sub"), false, false},
        {dir.file("loop"), way::refuse, dir.file("loop"), false, false},
        {dir.file("to_stdout"), way::append, "/proc/self/fd/1", true, false},
        {"/dev/fd/1", way::append, "/dev/fd/1", true, false},
        {"/proc/sjpp-missing", way::refuse, "/proc/sjpp-missing", true, false},
        {"//dev/null", way::write_through, "//dev/null", false, true},
        {dir.file("pts/sjpp-missing"), way::create, dir.file("pts/sjpp-missing"), false, true},
        {"", way::refuse, "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        output_route route = follow_output_path(c.path.c_str());
        EXPECT_EQ(static_cast<int>(route.how), static_cast<int>(c.how));
        EXPECT_EQ(route.path, c.end);
        EXPECT_EQ(route.under_proc, c.under_proc);
        EXPECT_EQ(ends_in_device_directory(route), c.device_directory);
        EXPECT_EQ(route.found != nullptr, c.how == way::replace);
    }

    struct {
        std::string a, b;
        bool same;
    } pairs[] = {
        {dir.file("file"), dir.file("to_file"), true},
        {dir.file("file"), dir.file("sub/../file"), true},
        {dir.file("missing"), dir.file("sub/dangling"), true},     // one name in one directory
        {dir.file("missing"), dir.file("./missing"), true},
        {dir.file("missing"), dir.file("sub/missing"), false},
        {dir.file("missing"), dir.file("file"), false},
        {dir.file("nodir/x"), dir.file("nodir/x"), false},         // no directory to compare
    };
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.a + " and " + p.b);
        EXPECT_EQ(same_route_end(follow_output_path(p.a.c_str()), follow_output_path(p.b.c_str())), p.same);
    }
}

}  // namespace
