/* Loads the shared library, calls cpp_main once with the given arguments and
 * unloads it again, COUNT times, each time checking that the library really
 * went away. Run under a leak checker, it shows whether loading and
 * unloading leaves anything allocated.
 *
 *   unload_loop LIBRARY COUNT ARG...
 *
 * Exit status 0 when every cycle loaded, called (result 0) and unloaded. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*cpp_main_function)(int, char **);

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s LIBRARY COUNT ARG...\n", argv[0]);
        return 2;
    }
    const char *library = argv[1];
    long count = strtol(argv[2], NULL, 10);
    /* cpp_main reads arguments from element 1 on: argv[2] stands in for the program name. */
    int job_argc = argc - 2;
    char **job_argv = argv + 2;
    for (long cycle = 1; cycle <= count; ++cycle) {
        void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            fprintf(stderr, "cycle %ld: %s\n", cycle, dlerror());
            return 1;
        }
        cpp_main_function entry = (cpp_main_function)dlsym(handle, "cpp_main");
        if (!entry) {
            fprintf(stderr, "cycle %ld: no cpp_main in %s\n", cycle, library);
            return 1;
        }
        int result = entry(job_argc, job_argv);
        if (result != 0) {
            fprintf(stderr, "cycle %ld: cpp_main returned %d\n", cycle, result);
            return 1;
        }
        if (dlclose(handle) != 0 || dlopen(library, RTLD_NOW | RTLD_NOLOAD) != NULL) {
            fprintf(stderr, "cycle %ld: %s stayed loaded\n", cycle, library);
            return 1;
        }
    }
    return 0;
}
