// The one reading of cpp_main's argument list that cpp_main, the command's
// notes and warnings and its dependency options share: each argument's role
// and where its value starts. Each row is an argument list and what each
// argument is read as, written role=value. Then the command's own options
// among those cpp_main ignores: exactly these, and nothing that looks like
// them, so that everything else gets the unknown-option warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_face/command_support.h"
#include "support.h"
#include "usage.h"

namespace {

std::string role_name(argument_role role)
{
    switch (role) {
    case argument_role::input: return "input";
    case argument_role::later_input: return "later";
    case argument_role::define: return "D";
    case argument_role::undef: return "U";
    case argument_role::include_dir: return "I";
    case argument_role::output: return "o";
    case argument_role::other_option: return "other";
    }
    return "?";
}

// Every argument as read, "role=value" in order, each with its place in argv.
std::string read(std::vector<std::string> args)
{
    std::vector<char *> argv{const_cast<char *>("prog")};
    for (std::string &arg : args)
        argv.push_back(arg.data());
    std::string out;
    int expected_index = 1;
    read_job_arguments(static_cast<int>(argv.size()), argv.data(), [&](const job_argument &arg) {
        EXPECT_EQ(arg.index, expected_index++);
        EXPECT_EQ(arg.text, argv[arg.index]);
        out += "[" + role_name(arg.role) + "=" + shown(arg.value) + "]";
    });
    EXPECT_EQ(expected_index, static_cast<int>(argv.size()));
    return out;
}

TEST(JobArguments, ReadsEachArgumentAsCppMainDoes)
{
    struct {
        std::vector<std::string> args;
        const char *read;
    } cases[] = {
        {{}, ""},
        {{"main.c"}, "[input=main.c]"},
        {{"main.c", "b.c", ""}, "[input=main.c][later=b.c][later=]"},
        {{"", "main.c"}, "[input=][later=main.c]"},                   // an empty argument is an input path
        {{"-DX=1", "-UY", "-Iinc", "-oout.c"}, "[D=X=1][U=Y][I=inc][o=out.c]"},
        {{"-D", "-o"}, "[D=][o=]"},                                   // values empty, never the next argument
        {{"-o", "out.c", "in.c"}, "[o=][input=out.c][later=in.c]"},
        {{"-", "--", "-x", "-d", "-i", "-O2"},
         "[other=][other=][other=][other=][other=][other=2]"},  // from the third byte; a lone - has none
        {{"-MD", "-MFdeps.d", "--gcc-lines"}, "[other=D][other=Fdeps.d][other=gcc-lines]"},
        {{"in.c", "-DX"}, "[input=in.c][D=X]"},                       // options after the input
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(read(c.args), c.read);
    }
}

TEST(CommandOptions, KnowsItsOwnOptionsOnly)
{
    struct {
        const char *arg;
        command_option option;
    } cases[] = {
        {"-MD", command_option::md},          {"-MMD", command_option::mmd},
        {"-MP", command_option::mp},          {"-MF", command_option::mf},
        {"-MFdeps.d", command_option::mf},    {"-MT", command_option::mt},
        {"-MTa b", command_option::mt},       {"--gcc-lines", command_option::gcc_lines},
        {"-MDx", command_option::none},       {"-MMX", command_option::none},
        {"-M", command_option::none},         {"-MM", command_option::none},
        {"-MPx", command_option::none},       {"--gcc-lines=1", command_option::none},
        {"-gcc-lines", command_option::none}, {"-mf", command_option::none},
        {"-E", command_option::none},         {"-", command_option::none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(command_option_of(c.arg), c.option);
    }
}

}  // namespace
