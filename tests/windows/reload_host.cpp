// Loads sjpp.dll, calls cpp_main and unloads it again, once for each group of
// arguments (groups are separated by a lone "--"), so that each call runs in a
// freshly loaded library. After each call it prints "call N: RESULT" on
// standard error. Exit status 0 when every load, lookup and unload worked, 3 otherwise.
#include <cstdio>
#include <cstring>
#include <vector>

#include "library_win32.h"

int _dowildcard = 0;

int main(int argc, char **argv)
{
    std::string library = library_path();
    int call = 0;
    for (int first = 1; first <= argc; ++first) {
        std::vector<char *> args{argv[0]};
        for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first)
            args.push_back(argv[first]);
        args.push_back(nullptr);

        if (::GetModuleHandleA(library.c_str())) {
            std::fprintf(stderr, "%s is loaded before call %d\n", library.c_str(), call + 1);
            return 3;
        }
        HMODULE module;
        cpp_main_function entry = load_cpp_main(library, module);
        if (!entry)
            return 3;
        int result = entry(static_cast<int>(args.size() - 1), args.data());
        std::fflush(stdout);
        std::fprintf(stderr, "call %d: %d\n", ++call, result);
        if (!::FreeLibrary(module) || ::GetModuleHandleA(library.c_str())) {
            std::fprintf(stderr, "%s is still loaded after call %d\n", library.c_str(), call);
            return 3;
        }
    }
    return 0;
}
