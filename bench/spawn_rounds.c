/* Times single processes of several commands taken in turn, one process of
 * each a round, so that a drift of the machine's state during the run falls
 * on all of them alike, and prints each command's median and mean time a
 * process in microseconds.
 *
 *   spawn_rounds ROUNDS PROGRAM ARG... [-- PROGRAM ARG...]...
 *
 * A process is timed from posix_spawn to waitpid; each PROGRAM is run as given
 * (no PATH search), with standard input, output and error on /dev/null. A
 * process that does not exit with status 0 stops the run with status 1. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "quiet_run.h"

static double now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec * 1e-3;
}

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc < 3 || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: %s ROUNDS PROGRAM ARG... [-- PROGRAM ARG...]...\n", argv[0]);
        return 2;
    }
    size_t rounds = (size_t)atoi(argv[1]);
    /* The commands, each a run of argv ended by a "--" made NULL, or by argv's own end. */
    char ***commands = calloc((size_t)argc, sizeof *commands);
    if (!commands) {
        perror(argv[0]);
        return 2;
    }
    size_t count = 0;
    commands[count++] = &argv[2];
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            commands[count++] = &argv[i + 1];
        }
    }
    /* A "--" first, last or twice in a row leaves a command without a program. */
    for (size_t c = 0; c < count; c++) {
        if (!commands[c][0]) {
            fprintf(stderr, "%s: a command before or after -- is missing\n", argv[0]);
            return 2;
        }
    }
    double *times = calloc(rounds * count, sizeof *times);
    if (!times) {
        perror(argv[0]);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    quiet_streams(&actions);

    for (size_t r = 0; r < rounds; r++) {
        for (size_t c = 0; c < count; c++) {
            char **args = commands[c];
            double start = now_us();
            if (!run_quietly(args, &actions)) {
                fprintf(stderr, "%s failed in round %zu\n", args[0], r + 1);
                return 1;
            }
            times[c * rounds + r] = now_us() - start;
        }
    }
    for (size_t c = 0; c < count; c++) {
        double *t = &times[c * rounds], sum = 0;
        for (size_t r = 0; r < rounds; r++)
            sum += t[r];
        qsort(t, rounds, sizeof *t, by_value);
        double median = rounds % 2 ? t[rounds / 2] : (t[rounds / 2 - 1] + t[rounds / 2]) / 2;
        printf("%9.1f us median %9.1f us mean ", median, sum / (double)rounds);
        for (char **a = commands[c]; *a; a++)
            printf(" %s", *a);
        printf("\n");
    }
    return 0;
}
