// The host's usage and version texts and what it says about a command line.
#include "usage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Goes out through fputs and not write_error_text, to standard error when there are no arguments
// and to standard output when help is asked for.
const char usage_text[] =
    "usage: sjpp [-DNAME[=VALUE]] [-UNAME] [-IDIR] [-oFILE]\n"
    "            [-MD] [-MFDEPFILE] [-MTTARGET] [-MP] [--gcc-lines] INPUT\n"
    "Preprocesses the Shift_JIS file INPUT and writes the result to FILE,\n"
    "or to standard output. Option values follow their letter directly\n"
    "(-Iinc, not -I inc); only the first INPUT is read.\n"
    "  -DNAME[=VALUE]  define NAME (empty replacement without =VALUE)\n"
    "  -UNAME          keep #define in the source from defining NAME\n"
    "  -IDIR           search DIR for #include files\n"
    "  -oFILE          write the output to FILE\n"
    "  -MD, -MMD       write the files the output depends on, as a rule for\n"
    "                  make and ninja, to FILE.d (not written, nor the\n"
    "                  output, when it cannot be)\n"
    "  -MFDEPFILE      write that rule to DEPFILE (with or without -MD)\n"
    "  -MTTARGET       make TARGET the rule's target instead of FILE\n"
    "  -MP             add an empty rule for each file but INPUT\n"
    "  --gcc-lines     number the #line after an #include as gcc counts, so\n"
    "                  that a compiler reading the output names right lines\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "Other options are ignored, with a warning.\n"
    "Exit status: 0 on success, 1 on any error (nothing is written then).\n";

// SJPP_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
const char version_text[] = "sjpp " SJPP_VERSION "\n";

// An option exactly "-I", "-o", "-D", "-U", "-MF" or "-MT": its value is
// empty, so a path after it was most likely meant as that value.
bool is_bare_option(const job_argument &arg)
{
    switch (arg.role) {
    case argument_role::define:
    case argument_role::undef:
    case argument_role::include_dir:
    case argument_role::output: return arg.value[0] == '\0';
    // The role does not tell these options apart, so the text is looked up again. Only -MF and -MT
    // take a value; -MD or -MP can never count as bare.
    case argument_role::other_option: {
        command_option option = command_option_of(arg.text);
        return (option == command_option::mf || option == command_option::mt) &&
               command_option_value(arg.text)[0] == '\0';
    }
    case argument_role::input:
    case argument_role::later_input: return false;
    }
    return false;
}

// Both input roles count: in "-I inc main.c" the path inc is the first input, while in "main.c -I
// inc" it is a later one.
bool is_path(const job_argument &arg)
{
    return arg.role == argument_role::input || arg.role == argument_role::later_input;
}

// A note for each bare option followed by a non-empty path, in argument order.
void write_parted_value_notes(const std::vector<job_argument> &args)
{
    // Written as i + 1 < size() because size() - 1 would wrap around to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const job_argument &option = args[i], &next = args[i + 1];
        if (!is_bare_option(option) || !is_path(next) || next.text[0] == '\0')
            continue;
        // For "-I inc" this prints "-I takes its value in the same argument: -Iinc, not -I inc".
        // It is only a note: the arguments are left as they are and the run goes on.
        write_error_text({"sjpp: note: ", option.text, " takes its value in the same argument: ", option.text,
                          next.text, ", not ", option.text, " ", next.text, "\n"});
    }
}

// A warning for each argument that nothing reads, in argument order: an input
// after the first, and an option that neither cpp_main nor the command knows.
void write_ignored_argument_warnings(const std::vector<job_argument> &args)
{
    for (const job_argument &arg : args) {
        // An empty argument is shown as '' so that the line does not end in nothing.
        if (arg.role == argument_role::later_input)
            write_error_text({"sjpp: warning: only the first input is read; ignoring ",
                              arg.text[0] != '\0' ? arg.text : "''", "\n"});
        else if (arg.role == argument_role::other_option && command_option_of(arg.text) == command_option::none)
            write_error_text({"sjpp: warning: ignoring unknown option ", arg.text, "\n"});
    }
}

}  // namespace

// The options in the table must match whole, so "-MDx" is none and gets the unknown option
// warning. -MF and -MT match by their first three characters, because the value follows directly;
// the bare forms match too and have an empty value.
command_option command_option_of(const char *arg)
{
    static const struct {
        const char *text;
        command_option option;
    } whole[] = {{"-MD", command_option::md},
                 {"-MMD", command_option::mmd},
                 {"-MP", command_option::mp},
                 {"--gcc-lines", command_option::gcc_lines}};
    for (const auto &known : whole)
        if (std::strcmp(arg, known.text) == 0)
            return known.option;
    if (std::strncmp(arg, "-MF", 3) == 0)
        return command_option::mf;
    if (std::strncmp(arg, "-MT", 3) == 0)
        return command_option::mt;
    return command_option::none;
}

// Returns the exit status when the command is finished here, or -1 when the run should go ahead;
// the callers test for a value of 0 or more.
int host_own_answer(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(usage_text, stderr);
        return 1;
    }
    // The whole command line is searched before anything else is judged, so --help works after a
    // wrong option as well. When both are given, the earlier one wins: "--version --help" prints
    // the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(version_text, stdout);
            return 0;
        }
    }
    // Collected into a list first, because a note needs an argument together with the one after
    // it.
    std::vector<job_argument> args;
    read_job_arguments(argc, argv, [&](const job_argument &arg) { args.push_back(arg); });
    write_parted_value_notes(args);
    write_ignored_argument_warnings(args);
    // Comes after the notes and warnings, so a user who typed only "--bogus" sees that option
    // named before the missing input is reported.
    if (std::none_of(args.begin(), args.end(), [](const job_argument &arg) { return arg.role == argument_role::input; })) {
        write_error_text({"sjpp: no input file (try 'sjpp --help')\n"});  // cpp_main would fail silently
        return 1;
    }
    return -1;
}
