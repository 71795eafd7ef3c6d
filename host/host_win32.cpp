// The sjpp command on Windows: loads sjpp.dll from its own directory and
// hands its arguments to cpp_main.
#include <cstdio>

#include "library_win32.h"
#include "usage.h"

// The arguments reach cpp_main as given: the runtime expands no wildcards.
int _dowildcard = 0;

namespace {

int run_library(int argc, char **argv)
{
    std::string library = library_path();
    HMODULE module = ::LoadLibraryA(library.c_str());
    if (!module) {
        std::fprintf(stderr, "sjpp: cannot load %s (error %lu)\n", library.c_str(), ::GetLastError());
        return 1;
    }
    cpp_main_function entry = find_cpp_main(module);
    if (!entry) {
        std::fprintf(stderr, "sjpp: %s has no cpp_main\n", library.c_str());
        ::FreeLibrary(module);
        return 1;
    }
    int result = entry(argc, argv);
    ::FreeLibrary(module);
    return result;
}

}  // namespace

// The C runtime keeps standard error in text mode: each LF comes out as CR LF,
// as in cpp_main's own lines, which go to the same stream.
void write_error_text(std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        std::fputs(part, stderr);
    std::fflush(stderr);
}

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    return answer >= 0 ? answer : run_library(argc, argv);
}
