// The hook the sjpp command sets to learn when a run's output is about to go
// out: asked once, when the output is complete and nothing has failed (a new
// -o file holds every byte by then), before anything reaches the target; an
// answer to stop leaves every target as it was, with no message and the
// result 1; an answer to go on gives the bytes of a call without hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "command_face/command_support.h"
#include "driver/test_switches.h"
#include "output_ways.h"
#include "platform/platform.h"
#include "source/output_text.h"
#include "support.h"

namespace {

const std::string sentinel = "the output of an earlier run\n";

// What the hook saw each time it was asked, and what it answers.
struct output_check {
    explicit output_check(const scratch_tree &tree_) : tree(tree_) {}

    const scratch_tree &tree;
    bool answer = true;
    int asked = 0;
    std::string target_when_asked;       // out/out.c's bytes then ("" when missing)
    std::vector<std::string> new_files;  // the bytes of every other file in out/ then

    static bool ready(void *context)
    {
        auto &check = *static_cast<output_check *>(context);
        ++check.asked;
        check.target_when_asked = check.tree.exists("out/out.c") ? check.tree.read("out/out.c") : "";
        check.new_files.clear();
        for (const std::string &name : check.tree.entries("out"))
            if (name != "out.c")
                check.new_files.push_back(check.tree.read("out/" + name));
        return check.answer;
    }
};

class CommandHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.make_dir("out");
        t.write("a.h", "#define A \x82\xA0\n");
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "#include \"" + t.file("a.h") + "\"\nline A " + std::to_string(i) + "\n";
        t.write("main.c", text);
        hooks.context = &check;
        hooks.output_ready = output_check::ready;
        target = t.file("out/out.c");
    }
    void TearDown() override
    {
        set_command_hooks(nullptr);
        output_piece_size = default_output_piece_size;
        platform_unnamed_output_files = true;
    }

    call_result with_hooks(const std::vector<std::string> &args)
    {
        set_command_hooks(&hooks);
        call_result r = call_sjpp(args);
        set_command_hooks(nullptr);
        return r;
    }

    scratch_tree t;
    output_check check{t};
    command_hooks hooks;
    std::string target;
};

TEST_F(CommandHooks, StopWritesNothingAnywhere)
{
    check.answer = false;
    for_each_output_way({std::size_t{1}, default_output_piece_size, kept_whole}, target, sentinel, [&](bool existing) {
        check.asked = 0;
        call_result r = with_hooks({"-o" + target, t.file("main.c")});
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(check.asked, 1);
        EXPECT_EQ(check.target_when_asked, existing ? sentinel : "") << "the target changed before the hook";
        if (existing) {
            EXPECT_EQ(read_file(target), sentinel);
        }
        EXPECT_EQ(t.entries("out"), existing ? std::vector<std::string>{"out.c"} : std::vector<std::string>{})
            << "a new file was left behind";
    });

    check.asked = 0;
    call_result r = with_hooks({t.file("main.c")});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "") << "standard output got the output";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(check.asked, 1);
}

// By the time the hook is asked, a new file with a name holds the whole
// output (the one without a name cannot be seen from outside).
TEST_F(CommandHooks, NewFileIsCompleteWhenAsked)
{
    call_result whole = call_sjpp({t.file("main.c")});
    ASSERT_EQ(whole.result, 0) << whole.err;
    platform_unnamed_output_files = false;
    for (std::size_t piece : {std::size_t{1}, default_output_piece_size, kept_whole}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        output_piece_size = piece;
        write_file(target, sentinel);
        check.asked = 0;
        call_result r = with_hooks({"-o" + target, t.file("main.c")});
        EXPECT_EQ(r.result, 0) << r.err;
        EXPECT_EQ(check.asked, 1);
        EXPECT_EQ(check.target_when_asked, sentinel);
        ASSERT_EQ(check.new_files.size(), 1u);
        EXPECT_TRUE(check.new_files[0] == whole.out) << "the new file held " << check.new_files[0].size()
                                                     << " bytes of " << whole.out.size();
        EXPECT_TRUE(read_file(target) == whole.out);
    }
}

TEST_F(CommandHooks, GoOnGivesTheBytesOfACallWithoutHooks)
{
    call_result plain = call_sjpp({t.file("main.c")});
    ASSERT_EQ(plain.result, 0) << plain.err;
    check.answer = true;
    call_result r = with_hooks({t.file("main.c")});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.out == plain.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(check.asked, 1);
    r = with_hooks({"-o" + target, t.file("main.c")});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(read_file(target) == plain.out);
    EXPECT_EQ(check.asked, 2);
}

// A run that failed writes nothing anyway: the hook is not asked, and the
// messages are those of a call without hooks.
TEST_F(CommandHooks, NotAskedWhenTheRunFailed)
{
    t.write("bad.c", "#include \"nowhere.h\"\n");
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{t.file("bad.c")}, "error [" + t.file("bad.c") + ":1]: Cannot open include file: nowhere.h\r\n"},
        {{"-o" + target, t.file("bad.c")}, "error [" + t.file("bad.c") + ":1]: Cannot open include file: nowhere.h\r\n"},
        {{"-o" + t.file("nodir/x.c"), t.file("main.c")}, "error [1]: Cannot open output file: " + t.file("nodir/x.c") + "\r\n"},
        {{t.file("missing.c")}, "error [1]: Cannot open input file: " + t.file("missing.c") + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        check.asked = 0;
        call_result r = with_hooks(c.args);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(check.asked, 0);
        EXPECT_FALSE(t.exists("out/out.c"));
    }
}

// The device an -o path names is found once, when the run starts, and
// opened again when the output goes out only while it is still that entry:
// one replaced in between (the hook does it, as another process could) is
// followed anew, as a run that found it so would follow it.
TEST_F(CommandHooks, DeviceReplacedBeforeTheOutputIsFollowedAnew)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    call_result plain = call_sjpp({t.file("main.c")});
    ASSERT_EQ(plain.result, 0) << plain.err;
    struct swap {
        std::string node, file;  // the -o device; a regular file beside it
        enum { none, by_file, by_link } how;
        ino_t written = 0;  // the file the output should go to, as the hook left it
        static bool replace(void *context)
        {
            auto &s = *static_cast<swap *>(context);
            if (s.how == none)
                return true;
            ::unlink(s.node.c_str());
            if (s.how == by_file)
                write_file(s.node, sentinel);
            else if (::symlink(s.file.c_str(), s.node.c_str()) != 0)
                return false;
            struct stat st;
            s.written = ::stat(s.node.c_str(), &st) == 0 ? st.st_ino : 0;
            return true;
        }
    };
    struct row {
        const char *name;
        decltype(swap::none) how;
    } rows[] = {{"left as it is", swap::none}, {"replaced by a file", swap::by_file}, {"replaced by a link", swap::by_link}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        swap s{t.file("out/null"), t.file("out/file.c"), r.how};
        ::unlink(s.node.c_str());
        ::unlink(s.file.c_str());
        write_file(s.file, sentinel);
        ASSERT_EQ(::mknod(s.node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod";
        hooks.context = &s;
        hooks.output_ready = swap::replace;
        call_result result = with_hooks({"-o" + s.node, t.file("main.c")});
        EXPECT_EQ(result.result, 0) << result.err;
        EXPECT_EQ(result.err, "");
        struct stat st;
        ASSERT_EQ(::lstat(s.node.c_str(), &st), 0);
        switch (r.how) {
        case swap::none:
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still there";
            EXPECT_EQ(read_file(s.file), sentinel);
            break;
        case swap::by_file:
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(read_file(s.node) == plain.out) << "the file that took the device's place holds the output";
            break;
        case swap::by_link:
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left, its file replaced";
            EXPECT_TRUE(read_file(s.file) == plain.out) << "the link's file holds the output";
            break;
        }
        if (r.how != swap::none) {
            // Replaced as a regular target is, by a new file: not written
            // into where it lay, as a device is.
            ASSERT_EQ(::stat(s.node.c_str(), &st), 0);
            EXPECT_NE(st.st_ino, s.written) << "the file was written in place";
        }
    }
}

}  // namespace
