#!/usr/bin/env bash
# Builds examples/project with ninja as a user would, in a copy, with the
# sjpp command given, and checks every output byte for byte. Then checks the
# build file's hand-written dependency lists: the headers each output's #line
# markers name must be exactly the ones its build statement lists.
#
#   build_example.sh SJPP NINJA
# SJPP_KEEP_TEMP=1 keeps the temporary directory for a look afterwards.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 SJPP NINJA" >&2; exit 2; }
sjpp=$(realpath "$1") ninja=$2
here=$(cd "$(dirname "$0")" && pwd)
example=$(cd "$here/../../examples/project" && pwd)

# shellcheck source=../packaging/checks.sh
. "$here/../packaging/checks.sh"

scratch_dir example

# The build file runs `sjpp` from PATH.
mkdir "$tmp/bin"
ln -s "$sjpp" "$tmp/bin/sjpp"
export PATH="$tmp/bin:$PATH"
project=$tmp/project
cp -R "$example" "$project"
rm -rf "$project/out" "$project"/.ninja_*

echo "== first build"
if "$ninja" -C "$project" >"$tmp/build.log" 2>&1; then
    pass "ninja built the example"
else
    fail "ninja failed on the example:"
    cat "$tmp/build.log" >&2
fi
# Nothing but ninja's progress lines: sjpp has nothing to say.
extra=$(grep -v -e '^ninja: Entering directory' -e '^\[[0-9]*/[0-9]*\] SJPP out/' "$tmp/build.log" || true)
[ -z "$extra" ] && pass "no messages" || fail "messages from the build: $extra"

# Every file of src/ has its output, and there is no other.
(cd "$project/src" && ls) >"$tmp/sources.txt"
(cd "$project/out" 2>/dev/null && ls) >"$tmp/outputs.txt" || true
same_bytes "one output for each source" "$tmp/sources.txt" "$tmp/outputs.txt"
(cd "$here/expected" && ls) >"$tmp/expected-names.txt"
same_bytes "an expected output for each source" "$tmp/sources.txt" "$tmp/expected-names.txt"
while IFS= read -r name; do
    same_bytes "out/$name" "$here/expected/$name" "$project/out/$name"
done <"$tmp/sources.txt"

echo "== second build"
"$ninja" -C "$project" >"$tmp/rebuild.log" 2>&1 || fail "ninja failed on the second run"
grep -q '^ninja: no work to do\.$' "$tmp/rebuild.log" && pass "nothing to redo" ||
    { fail "the second run redid work:"; cat "$tmp/rebuild.log" >&2; }

echo "== dependency lists"
while IFS= read -r name; do
    # The implicit inputs of the build statement ("| FILE" lines of the query).
    "$ninja" -C "$project" -t query "out/$name" | sed -n 's/^ *| //p' | sort -u >"$tmp/listed.txt"
    # The files the markers name, the source itself left out.
    sed -n 's/^#line [0-9]* "\(.*\)"\r$/\1/p' "$project/out/$name" | grep -vx "src/$name" |
        sort -u >"$tmp/included.txt" || true
    [ -s "$tmp/included.txt" ] || fail "out/$name names no header"
    same_bytes "out/$name lists the headers it includes" "$tmp/included.txt" "$tmp/listed.txt"
done <"$tmp/sources.txt"

if [ "$failures" -ne 0 ]; then
    echo "$failures example check(s) failed" >&2
    exit 1
fi
echo "all example checks passed"
