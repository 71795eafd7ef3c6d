#!/usr/bin/env bash
# Builds examples/project as a user would, in a copy, with the sjpp command
# given: with ninja (build.ninja) and with make (Makefile), each in its own
# copy. Checks every output byte for byte, that a second run has nothing to
# do, and that the dependency files sjpp writes keep the build right: after
# touching each header, exactly the outputs whose #line markers name it are
# made again; with make, also after a header and its #include lines are
# deleted.
#
#   build_example.sh SJPP NINJA MAKE
# SJPP_KEEP_TEMP=1 keeps the temporary directory for a look afterwards.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 SJPP NINJA MAKE" >&2; exit 2; }
sjpp=$(realpath "$1") ninja=$2 make=$3
here=$(cd "$(dirname "$0")" && pwd)
example=$(cd "$here/../../examples/project" && pwd)

# shellcheck source=../packaging/checks.sh
. "$here/../packaging/checks.sh"

scratch_dir example

# The build files run `sjpp` from PATH.
mkdir "$tmp/bin"
ln -s "$sjpp" "$tmp/bin/sjpp"
export PATH="$tmp/bin:$PATH"

# The outputs one build run made, sorted, from what the tool printed:
# ninja's descriptions "SJPP out/NAME", make's commands "... -oout/NAME ...".
#   made_by TOOL LOG
made_by() {
    case $1 in
    ninja) sed -n 's/^\[[0-9]*\/[0-9]*\] SJPP \(out\/.*\)$/\1/p' "$2" ;;
    make) sed -n 's/^sjpp .* -o\(out\/[^ ]*\) .*$/\1/p' "$2" ;;
    esac | sort
}

# Runs the build tool in the project; its output goes to LOG.
#   build TOOL PROJECT LOG
build() {
    case $1 in
    ninja) "$ninja" -C "$2" >"$3" 2>&1 ;;
    make) "$make" -C "$2" --no-print-directory >"$3" 2>&1 ;;
    esac
}

# The headers an output's #line markers name, its own source left out.
#   headers_of PROJECT NAME
headers_of() {
    sed -n 's/^#line [0-9]* "\(.*\)"\r$/\1/p' "$1/out/$2" | grep -vx "src/$2" | sort -u || true
}

# Builds a fresh copy of the example with TOOL and runs every check on it.
#   check_tool TOOL
check_tool() {
    local tool=$1 project=$tmp/project-$1 log=$tmp/$1.log name header
    cp -R "$example" "$project"
    rm -rf "$project/out" "$project"/.ninja_*

    echo "== $tool: first build"
    if build "$tool" "$project" "$log"; then
        pass "$tool built the example"
    else
        fail "$tool failed on the example:"
        cat "$log" >&2
        return
    fi
    # sjpp itself has nothing to say.
    if grep -q '^sjpp: \|^error \[' "$log"; then
        fail "$tool: messages from sjpp: $(grep '^sjpp: \|^error \[' "$log")"
    else
        pass "$tool: no messages from sjpp"
    fi

    # Every file of src/ has its output (and its dependency file), and there is no other.
    (cd "$project/src" && ls) >"$tmp/sources.txt"
    (cd "$project/out" && ls | grep -v '\.d$') >"$tmp/outputs.txt" || true
    same_bytes "$tool: one output for each source" "$tmp/sources.txt" "$tmp/outputs.txt"
    while IFS= read -r name; do
        same_bytes "$tool: out/$name" "$here/expected/$name" "$project/out/$name"
    done <"$tmp/sources.txt"

    echo "== $tool: second build"
    build "$tool" "$project" "$log" || fail "$tool failed on the second run"
    [ -z "$(made_by "$tool" "$log")" ] && pass "$tool: nothing to redo" ||
        { fail "$tool: the second run redid work:"; cat "$log" >&2; }

    echo "== $tool: each header touched"
    while IFS= read -r header; do
        touch "$project/$header"
        while IFS= read -r name; do
            if headers_of "$project" "$name" | grep -qx "$header"; then echo "out/$name"; fi
        done <"$tmp/sources.txt" | sort >"$tmp/expected-made.txt"
        [ -s "$tmp/expected-made.txt" ] || fail "no output includes $header"
        build "$tool" "$project" "$log" || fail "$tool failed after $header was touched"
        made_by "$tool" "$log" >"$tmp/made.txt"
        same_bytes "$tool: after touching $header, the outputs that include it are made again" \
            "$tmp/expected-made.txt" "$tmp/made.txt"
    done < <(cd "$project" && find include vendor -name '*.h' | sort)
}

check_tool ninja
check_tool make

echo "== make: a header and its #include lines deleted"
project=$tmp/project-make
rm "$project/vendor/include/util/limits.h"
sed -i '/#include <util\/limits\.h>/d' "$project/include/app/config.h" "$project/src/report.c"
if build make "$project" "$tmp/make.log"; then
    pass "make went on without the deleted header"
    made_by make "$tmp/make.log" >"$tmp/made.txt"
    printf 'out/main.c\nout/report.c\n' >"$tmp/expected-made.txt"
    same_bytes "make: both outputs made again" "$tmp/expected-made.txt" "$tmp/made.txt"
    grep -q 'limits\.h' "$project/out/main.c.d" "$project/out/report.c.d" &&
        fail "a dependency file still names the deleted header" || pass "no dependency file names the deleted header"
else
    fail "make stopped after a header was deleted:"
    cat "$tmp/make.log" >&2
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures example check(s) failed" >&2
    exit 1
fi
echo "all example checks passed"
