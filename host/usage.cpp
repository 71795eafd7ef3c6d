// The host's usage and version texts and what it says about a command line.
#include "usage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char usage_text[] =
    "usage: sjpp [-DNAME[=VALUE]] [-UNAME] [-IDIR] [-oFILE]\n"
    "            [-MD] [-MFDEPFILE] [-MTTARGET] [-MP] INPUT\n"
    "Preprocesses the Shift_JIS file INPUT and writes the result to FILE,\n"
    "or to standard output. Option values follow their letter directly\n"
    "(-Iinc, not -I inc); only the first INPUT is read.\n"
    "  -DNAME[=VALUE]  define NAME (empty replacement without =VALUE)\n"
    "  -UNAME          keep #define in the source from defining NAME\n"
    "  -IDIR           search DIR for #include files\n"
    "  -oFILE          write the output to FILE\n"
    "  -MD             write the files the output depends on, as a rule for\n"
    "                  make and ninja, to FILE.d\n"
    "  -MFDEPFILE      write that rule to DEPFILE (with or without -MD)\n"
    "  -MTTARGET       make TARGET the rule's target instead of FILE\n"
    "  -MP             add an empty rule for each file but INPUT\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "Exit status: 0 on success, 1 on any error (nothing is written then).\n";

const char version_text[] = "sjpp " SJPP_VERSION "\n";

// An option exactly "-I", "-o", "-D", "-U", "-MF" or "-MT": its value is
// empty, so a path after it was most likely meant as that value.
bool is_bare_option(const char *arg)
{
    if (arg[0] != '-' || arg[1] == '\0')
        return false;
    if (arg[1] == 'M')
        return (arg[2] == 'F' || arg[2] == 'T') && arg[3] == '\0';
    return std::strchr("IoDU", arg[1]) && arg[2] == '\0';
}

// A note for each bare option followed by a path, in argument order.
void write_parted_value_notes(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (!is_bare_option(argv[i]) || argv[i + 1][0] == '\0' || !is_input_path(argv[i + 1]))
            continue;
        const char *option = argv[i], *value = argv[i + 1];
        write_error_text({"sjpp: note: ", option, " takes its value in the same argument: ", option, value, ", not ",
                          option, " ", value, "\n"});
    }
}

// A warning for each input path after the first, which cpp_main ignores.
void write_ignored_input_warnings(int argc, char **argv)
{
    bool first = true;
    for (int i = 1; i < argc; ++i) {
        if (!is_input_path(argv[i]))
            continue;
        if (!first)
            write_error_text(
                {"sjpp: warning: only the first input is read; ignoring ", argv[i][0] != '\0' ? argv[i] : "''", "\n"});
        first = false;
    }
}

}  // namespace

bool is_input_path(const char *arg) { return arg[0] != '-'; }

int host_own_answer(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(usage_text, stderr);
        return 1;
    }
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
    if (std::none_of(argv + 1, argv + argc, is_input_path)) {
        write_error_text({"sjpp: no input file (try 'sjpp --help')\n"});  // cpp_main would fail silently
        return 1;
    }
    write_parted_value_notes(argc, argv);
    write_ignored_input_warnings(argc, argv);
    return -1;
}
