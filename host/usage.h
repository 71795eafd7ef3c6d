// The host's own messages, shared by the POSIX and Windows hosts.
#pragma once

#include <cstdio>
#include <cstring>

static const char sjpp_usage[] =
    "usage: sjpp [-DNAME[=VALUE]] [-UNAME] [-IDIR] [-oFILE] INPUT\n"
    "Preprocesses the Shift_JIS file INPUT and writes the result to FILE,\n"
    "or to standard output. Option values follow their letter directly.\n"
    "  -DNAME[=VALUE]  define NAME (empty replacement without =VALUE)\n"
    "  -UNAME          keep #define in the source from defining NAME\n"
    "  -IDIR           search DIR for #include files\n"
    "  -oFILE          write the output to FILE\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "Exit status: 0 on success, 1 on any error (nothing is written then).\n";

static const char sjpp_version[] = "sjpp " SJPP_VERSION "\n";

// What the host answers itself: usage on standard error without arguments
// (exit 1), usage or version on standard output for --help or --version
// (exit 0). Returns -1 when the arguments are for cpp_main.
inline int host_own_answer(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(sjpp_usage, stderr);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(sjpp_usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(sjpp_version, stdout);
            return 0;
        }
    }
    return -1;
}
