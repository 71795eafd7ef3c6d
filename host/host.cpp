// The sjpp command: hands its arguments to cpp_main in the shared library.
#include <cstddef>
#include <cstdio>

#include "sjpp.h"
#include "usage.h"

// POSIX streams do not translate: the CR of each line end is added here. The
// parts go out through one buffer, so a line is written whole when it fits.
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

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    return answer >= 0 ? answer : cpp_main(argc, argv);
}
