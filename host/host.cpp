// The sjpp command: hands its arguments to cpp_main in the shared library.
#include <cstdio>

#include "sjpp.h"
#include "usage.h"

// POSIX streams do not translate: the CR of each line end is written here.
void write_error_text(const std::string &text)
{
    std::string translated;
    for (char c : text) {
        if (c == '\n')
            translated += '\r';
        translated += c;
    }
    std::fwrite(translated.data(), 1, translated.size(), stderr);
    std::fflush(stderr);
}

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    return answer >= 0 ? answer : cpp_main(argc, argv);
}
