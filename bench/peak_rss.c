/* Runs one command and prints "STATUS KIB": its exit status (or 128 + the
 * signal that ended it) and the peak resident set size in KiB that wait4
 * reports for it, which covers the processes it waited for itself (gcc's cc1).
 *
 *   peak_rss OUT PROGRAM ARG...
 *
 * Standard input is /dev/null, standard output is OUT (created or truncated),
 * standard error /dev/null. PROGRAM is run as given (no PATH search).
 *
 * A child started with vfork or posix_spawn inherits the peak of the address
 * space it came from, so a large parent (a Python interpreter) would put its
 * own size under every figure. This program is small: what it adds is the size
 * of a near-empty process, about 1 MiB (/bin/true measures the same). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s OUT PROGRAM ARG...\n", argv[0]);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int err = posix_spawn(&pid, argv[2], &actions, NULL, argv + 2, environ);
    if (err) {
        fprintf(stderr, "%s: %s\n", argv[2], strerror(err));
        return 2;
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("wait4");
        return 2;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%d %ld\n", code, usage.ru_maxrss);
    return 0;
}
