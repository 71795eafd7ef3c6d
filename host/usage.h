// The host's own messages, shared by the POSIX and Windows hosts.
#pragma once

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
