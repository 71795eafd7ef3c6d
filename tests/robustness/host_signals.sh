#!/usr/bin/env bash
# The sjpp command under a closed pipe and a file-size limit, with the
# shell's default signal dispositions: it fails with its message and exit
# status 1 instead of being killed, and leaves no file behind.
set -u
host=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for ((i = 0; i < 40000; i++)); do echo "line $i of a long output"; done > big.c

# A reader that stops after ten bytes.
"$host" big.c 2>err.txt | head -c 10 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "closed pipe: exit status $status, expected 1"
[ "$(cat err.txt)" = $'error [1]: Cannot write standard output\r' ] || fail "closed pipe: stderr $(od -c err.txt | head -3)"

# A file-size limit of 100 blocks, for a new target and over an existing one.
for existing in no yes; do
    rm -f lim.c
    [ "$existing" = yes ] && echo old > lim.c
    (ulimit -f 100; exec "$host" -olim.c big.c) 2>err.txt
    status=$?
    [ "$status" -eq 1 ] || fail "size limit ($existing target): exit status $status, expected 1"
    [ "$(cat err.txt)" = $'error [1]: Cannot write output file: lim.c\r' ] || fail "size limit ($existing target): stderr $(od -c err.txt | head -3)"
    if [ "$existing" = yes ]; then
        [ "$(cat lim.c)" = old ] || fail "size limit: the existing target was changed"
    else
        [ ! -e lim.c ] || fail "size limit: a new target was left"
    fi
    left=$(ls -A | grep -v -x -e big.c -e err.txt -e lim.c)
    [ -z "$left" ] || fail "size limit ($existing target): left behind: $left"
done

[ "$failures" -eq 0 ] && echo "the host survives a closed pipe and a file-size limit"
exit $((failures > 0))
