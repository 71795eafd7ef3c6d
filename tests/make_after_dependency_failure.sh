#!/bin/sh
# A make rule whose dependency file cannot be written: -MFplain/x.d, where
# plain is a regular file, so that the write fails for root too. The run
# must fail and leave no output, so that the next make runs the rule again
# instead of taking a fresh output for up to date; once plain is a
# directory, make builds, and touching the header makes again.
#
#   make_after_dependency_failure.sh SJPP MAKE
set -eu

[ $# -eq 2 ] || { echo "usage: $0 SJPP MAKE" >&2; exit 2; }
sjpp=$(realpath "$1")
make=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-make.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

printf '#include "a.h"\nmain\n' >main.c
printf 'a\n' >a.h
printf 'not a directory\n' >plain
printf 'out.c: main.c\n\t$(SJPP) -MD -MFplain/x.d -o$@ main.c\n\n-include plain/x.d\n' >Makefile

run_make() { "$make" --no-print-directory SJPP="$sjpp" >make.log 2>&1; }

for attempt in first second; do
    if run_make; then
        fail "$attempt make succeeded with plain/x.d unwritable: $(cat make.log)"
    fi
    grep -q 'Nothing to be done\|is up to date' make.log && fail "$attempt make did not run the rule: $(cat make.log)"
    grep -q "sjpp: cannot write dependency file plain/x.d" make.log ||
        fail "$attempt make: sjpp did not say why: $(cat make.log)"
    [ -e out.c ] && fail "$attempt make left out.c, which the next make takes as up to date"
done

rm plain
mkdir plain
run_make || fail "make with plain a directory failed: $(cat make.log)"
[ -s out.c ] || fail "make with plain a directory wrote no out.c"
[ "$(cat plain/x.d)" = "out.c: main.c a.h" ] || fail "plain/x.d holds: $(cat plain/x.d 2>&1)"

run_make || fail "make after the build failed: $(cat make.log)"
grep -q 'is up to date\|Nothing to be done' make.log || fail "make after the build ran again: $(cat make.log)"
touch -d '+1 minute' a.h
run_make || fail "make after touching a.h failed: $(cat make.log)"
grep -q 'sjpp' make.log || fail "touching a.h did not make out.c again: $(cat make.log)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "make runs the rule again until the dependency file can be written"
