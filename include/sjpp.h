#ifndef SJPP_H
#define SJPP_H

/* sjpp: a preprocessor for Shift_JIS C-style source text.
 *
 * int cpp_main(int argc, char **argv)
 *   Runs one preprocessing job, with arguments shaped like a program's main:
 *   argv[0] is ignored; -DNAME[=VALUE], -UNAME, -IDIR and -oPATH take their value
 *   in the same argument; the first other argument is the input file.
 *   Returns 0 when the job succeeded (output written to -o or standard output),
 *   1 when it failed (errors on standard error, nothing written).
 *   Every call starts from an empty state: no definition, include directory or
 *   barred name of one call reaches the next. Calls must not overlap: the
 *   library keeps one set of process-wide state. A call made while another
 *   runs (another thread, a signal handler) is refused: it writes
 *   "error [1]: cpp_main is already running" on standard error and returns 1,
 *   and the running call is not disturbed. */

#if defined(_WIN32)
#  if defined(SJPP_BUILDING_LIBRARY)
#    define SJPP_API __declspec(dllexport)
#  else
#    define SJPP_API __declspec(dllimport)
#  endif
#else
#  define SJPP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

SJPP_API int cpp_main(int argc, char **argv);

#ifdef __cplusplus
}
#endif

#endif
