// The host's usage and version texts and what it says about a command line.
#include "usage.h"

#include <cstdio>
#include <cstring>

namespace {

const char usage_text[] =
    "usage: sjpp [-DNAME[=VALUE]] [-UNAME] [-IDIR] [-oFILE] INPUT\n"
    "Preprocesses the Shift_JIS file INPUT and writes the result to FILE,\n"
    "or to standard output. Option values follow their letter directly\n"
    "(-Iinc, not -I inc); only the first INPUT is read.\n"
    "  -DNAME[=VALUE]  define NAME (empty replacement without =VALUE)\n"
    "  -UNAME          keep #define in the source from defining NAME\n"
    "  -IDIR           search DIR for #include files\n"
    "  -oFILE          write the output to FILE\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "Exit status: 0 on success, 1 on any error (nothing is written then).\n";

const char version_text[] = "sjpp " SJPP_VERSION "\n";

// cpp_main reads an empty argument, or one not starting with '-', as a path.
bool is_input_path(const char *arg) { return arg[0] != '-'; }

// An option exactly "-I", "-o", "-D" or "-U": its value is empty, so a path
// after it was most likely meant as that value.
bool is_bare_option(const char *arg)
{
    return arg[0] == '-' && arg[1] != '\0' && std::strchr("IoDU", arg[1]) && arg[2] == '\0';
}

// An argument as the messages show it.
std::string shown(const char *arg) { return arg[0] != '\0' ? arg : "''"; }

}  // namespace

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

    std::string notes, warnings;
    bool has_input = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (is_input_path(arg)) {
            if (has_input)
                warnings += "sjpp: warning: only the first input is read; ignoring " + shown(arg) + "\n";
            has_input = true;
        } else if (is_bare_option(arg) && i + 1 < argc && argv[i + 1][0] != '\0' && is_input_path(argv[i + 1])) {
            std::string value = argv[i + 1];
            notes += "sjpp: note: " + std::string(arg) + " takes its value in the same argument: " + arg + value +
                     ", not " + arg + " " + value + "\n";
        }
    }
    if (!has_input) {
        write_error_text("sjpp: no input file (try 'sjpp --help')\n");
        return 1;
    }
    if (!notes.empty() || !warnings.empty())
        write_error_text(notes + warnings);
    return -1;
}
