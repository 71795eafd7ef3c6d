#!/bin/sh
# -h is --help: wherever it stands, the sjpp command prints exactly the bytes
# of `sjpp --help` on standard output, nothing on standard error, exits with
# 0 and runs no job. The black-box cases only see that some usage came out;
# this compares it with the one of --help.
#
#   host_help_forms.sh SJPP
set -eu

[ $# -eq 1 ] || { echo "usage: $0 SJPP" >&2; exit 2; }
sjpp=$(realpath "$1")
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-help.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
printf 'X\n' >main.c
mkdir include
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rc=0
"$sjpp" --help >help.txt 2>help-err.txt || rc=$?
[ "$rc" -eq 0 ] || fail "--help: exit status $rc"
[ -s help-err.txt ] && fail "--help: something on standard error"
head -n 1 help.txt | grep -q '^usage: sjpp ' || fail "--help: the first line is not the usage line"
grep -q -e '^  -h, --help ' help.txt || fail "--help: the usage does not list -h"

# Each command line is one argument, its words split by the shell.
for line in '-h' '-h main.c' 'main.c -h' '-I include -h main.c other.c -oout.txt' '-o out.txt -h' '- -h'; do
    rc=0
    # shellcheck disable=SC2086
    "$sjpp" $line >out.txt.stdout 2>err.txt || rc=$?
    [ "$rc" -eq 0 ] || fail "sjpp $line: exit status $rc, expected 0"
    cmp -s help.txt out.txt.stdout || fail "sjpp $line: standard output is not the usage of --help"
    [ -s err.txt ] && fail "sjpp $line: something on standard error: $(cat err.txt)"
    [ -e out.txt ] && fail "sjpp $line: a job ran and wrote out.txt"
    rm -f out.txt
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "-h gives the usage of --help"
