// The command's own lines on Windows.
#include <cstdio>

#include "usage.h"

// The arguments reach cpp_main as given: the runtime expands no wildcards.
int _dowildcard = 0;

// The C runtime keeps standard error in text mode: each LF comes out as CR LF,
// as in cpp_main's own lines, which go to the same stream.
void write_error_text(std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        std::fputs(part, stderr);
    std::fflush(stderr);
}
