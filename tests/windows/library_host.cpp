// Loads the sjpp.dll beside it with LoadLibrary, hands its arguments,
// unchanged, to cpp_main and exits with its result: the black-box cases run
// through it to show that the DLL behaves as the sjpp command does.
#include "library_win32.h"

// The arguments reach cpp_main as given: the runtime expands no wildcards.
int _dowildcard = 0;

int main(int argc, char **argv)
{
    HMODULE module;
    cpp_main_function entry = load_cpp_main(library_path(), module);
    if (!entry)
        return 3;
    int result = entry(argc, argv);
    ::FreeLibrary(module);
    return result;
}
