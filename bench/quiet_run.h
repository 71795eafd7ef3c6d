/* What the two process loops share: running a program to its end, as given
 * (no PATH search), with standard input, output and error on /dev/null.
 * Included by spawn_each.c and spawn_rounds.c, each built as one stand-alone
 * file. */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern char **environ;

/* The file actions that put a child's three standard streams on /dev/null. */
static void quiet_streams(posix_spawn_file_actions_t *actions)
{
    posix_spawn_file_actions_init(actions);
    posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0);
}

/* Runs args[0] with args and waits for it: 1 when it exited with status 0,
 * else 0. A program that could not be started is named on standard error with
 * the reason; one that failed is left to the caller to name. */
static int run_quietly(char **args, const posix_spawn_file_actions_t *actions)
{
    pid_t pid;
    int err = posix_spawn(&pid, args[0], actions, NULL, args, environ);
    if (err) {
        fprintf(stderr, "%s: %s\n", args[0], strerror(err));
        return 0;
    }
    int status;
    return waitpid(pid, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
