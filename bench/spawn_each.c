/* Runs one process per file, one after another, the way make runs a
 * preprocessor over a list of sources, and prints the wall-clock time of the
 * whole loop in seconds.
 *
 *   spawn_each LIST PROGRAM ARG...
 *
 * LIST holds one path a line; every ARG that is exactly "{}" becomes the path.
 * PROGRAM is run as given (no PATH search), with standard input, output and
 * error on /dev/null. A run that does not exit with status 0 stops the loop:
 * the path is named on standard error and the exit status is 1. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "path_list.h"
#include "quiet_run.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s LIST PROGRAM ARG...\n", argv[0]);
        return 2;
    }
    size_t count;
    char **paths = read_list(argv[1], &count);
    int nargs = argc - 2;
    char **args = calloc((size_t)nargs + 1, sizeof *args);
    posix_spawn_file_actions_t actions;
    quiet_streams(&actions);

    double start = now();
    for (size_t i = 0; i < count; i++) {
        for (int a = 0; a < nargs; a++)
            args[a] = strcmp(argv[a + 2], "{}") == 0 ? paths[i] : argv[a + 2];
        if (!run_quietly(args, &actions)) {
            fprintf(stderr, "%s failed on %s\n", args[0], paths[i]);
            return 1;
        }
    }
    printf("%.6f\n", now() - start);
    return 0;
}
