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
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "path_list.h"

extern char **environ;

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
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    double start = now();
    for (size_t i = 0; i < count; i++) {
        for (int a = 0; a < nargs; a++)
            args[a] = strcmp(argv[a + 2], "{}") == 0 ? paths[i] : argv[a + 2];
        pid_t pid;
        int err = posix_spawn(&pid, args[0], &actions, NULL, args, environ);
        if (err) {
            fprintf(stderr, "%s: %s\n", args[0], strerror(err));
            return 1;
        }
        int status;
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "%s failed on %s\n", args[0], paths[i]);
            return 1;
        }
    }
    printf("%.6f\n", now() - start);
    return 0;
}
