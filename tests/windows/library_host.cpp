// Loads the sjpp.dll beside it with LoadLibrary, hands its arguments,
// unchanged, to cpp_main and exits with its result: the black-box cases run
// through it to show that the DLL behaves as the sjpp command does.
#include <cstdio>

#include "library_win32.h"

// The arguments reach cpp_main as given: the runtime expands no wildcards.
int _dowildcard = 0;

int main(int argc, char **argv)
{
    std::string library = library_path();
    HMODULE module = ::LoadLibraryA(library.c_str());
    if (!module) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", library.c_str(), ::GetLastError());
        return 3;
    }
    cpp_main_function entry = find_cpp_main(module);
    if (!entry) {
        std::fprintf(stderr, "%s has no cpp_main\n", library.c_str());
        return 3;
    }
    int result = entry(argc, argv);
    ::FreeLibrary(module);
    return result;
}
