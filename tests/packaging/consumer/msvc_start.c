/* A host for an MSVC-style link without a C runtime: its entry point calls
 * cpp_main through the import library with the arguments of the example run
 * (-Iinc -DLANG_JA -DCOUNT=3 main.c) and ends the process with the result. */
#include <sjpp.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void start(void)
{
    static char program[] = "consumer", include_dir[] = "-Iinc", lang[] = "-DLANG_JA",
                count[] = "-DCOUNT=3", input[] = "main.c";
    char *argv[] = {program, include_dir, lang, count, input, 0};
    ExitProcess((unsigned int)cpp_main(5, argv));
}
