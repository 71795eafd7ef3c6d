// The sjpp command: hands its arguments to cpp_main in the shared library.
#include <cstdio>
#include <cstring>

#include "sjpp.h"
#include "usage.h"

int main(int argc, char **argv)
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
    return cpp_main(argc, argv);
}
