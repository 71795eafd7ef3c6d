#!/bin/sh
# Loading and unloading the library leaves nothing allocated: unload_loop
# runs 20 load, call, unload cycles under valgrind's memcheck, which must
# find no byte lost.
#   unload_leaks.sh VALGRIND UNLOAD_LOOP LIBRARY
set -eu
[ $# -eq 3 ] || { echo "usage: $0 VALGRIND UNLOAD_LOOP LIBRARY" >&2; exit 2; }
valgrind=$1 loop=$2 library=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-unload.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/inc"
printf '#define N 10\n' >"$tmp/inc/n.h"
printf '#include <n.h>\nint x = N;\n' >"$tmp/main.c"
# Loads that leave something behind are "definitely lost" once the library is gone.
"$valgrind" --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --log-file="$tmp/memcheck.txt" \
    "$loop" "$library" 20 -I"$tmp/inc" -o"$tmp/out.c" "$tmp/main.c" || {
    cat "$tmp/memcheck.txt" >&2
    exit 1
}
grep -q 'in use at exit: 0 bytes' "$tmp/memcheck.txt" || {
    echo "memory still in use at exit after unloading:" >&2
    cat "$tmp/memcheck.txt" >&2
    exit 1
}
echo "20 load/unload cycles left nothing allocated"
