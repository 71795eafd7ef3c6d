// The command's own lines on POSIX, where streams do not translate: the CR
// of each line end is added here.
#include <cstddef>
#include <cstdio>

#include "usage.h"

// The parts go out through one buffer, so a line is written whole when it fits.
void write_error_text(std::initializer_list<const char *> parts)
{
    char buffer[512];
    std::size_t used = 0;
    for (const char *part : parts) {
        for (; *part != '\0'; ++part) {
            if (used + 2 > sizeof buffer) {
                std::fwrite(buffer, 1, used, stderr);
                used = 0;
            }
            if (*part == '\n')
                buffer[used++] = '\r';
            buffer[used++] = *part;
        }
    }
    std::fwrite(buffer, 1, used, stderr);
    std::fflush(stderr);
}
