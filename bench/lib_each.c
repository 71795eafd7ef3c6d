/* Calls cpp_main once per file in this one process, with the output going to
 * /dev/null, and prints "total mean median min max" of the calls in seconds.
 *
 *   lib_each LIST
 *
 * LIST holds one path a line. A call that does not return 0 stops the loop
 * with exit status 1. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "path_list.h"
#include "sjpp.h"

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s LIST\n", argv[0]);
        return 2;
    }
    size_t n = 0;
    char **paths = read_list(argv[1], &n);
    if (n == 0) {
        fprintf(stderr, "%s: no paths\n", argv[1]);
        return 2;
    }

    double *times = malloc(n * sizeof *times);
    char name[] = "sjpp", out[] = "-o/dev/null";
    double total = 0;
    for (size_t i = 0; i < n; i++) {
        char *args[] = {name, out, paths[i], NULL};
        double start = now();
        int result = cpp_main(3, args);
        times[i] = now() - start;
        total += times[i];
        if (result != 0) {
            fprintf(stderr, "cpp_main failed on %s\n", paths[i]);
            return 1;
        }
    }
    qsort(times, n, sizeof *times, by_value);
    double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    printf("%.6f %.9f %.9f %.9f %.9f\n", total, total / (double)n, median, times[0], times[n - 1]);
    return 0;
}
