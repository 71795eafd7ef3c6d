#!/usr/bin/env bash
# Runs README's quick start as written, in a private mount namespace where
# /usr/local and /etc are copies in the temporary directory: the build from
# a copy of the source tree, `cmake --install --prefix /usr/local` and
# `ldconfig` (a program linked with the pkg-config line must fail to start
# before it and run after it), the make rule on a project whose header holds
# a string literal with 表 and ソ (the dependency files written, a touched
# header remaking the output), and the gcc line on the output, whose object
# must hold the literal's Shift_JIS bytes (and without the two options gcc
# must fail on it). The machine's own /usr/local and /etc are never written.
#
#   readme_quick_start.sh README SOURCE_DIR
#
# Skipped (exit status 77) without root or without mount namespaces.
# SJPP_KEEP_TEMP=1 keeps the temporary directory.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/checks.sh
. "$here/packaging/checks.sh"
# shellcheck source=scripts/ensure_tools.sh
. "$here/../scripts/ensure_tools.sh"

if [ "${1:-}" != --inside ]; then
    [ $# -eq 2 ] || { echo "usage: $0 README SOURCE_DIR" >&2; exit 2; }
    readme=$(realpath "$1") source=$(realpath "$2")
    [ "$(id -u)" -eq 0 ] || { echo "skipped: the quick start installs as root (sudo)"; exit 77; }
    unshare -m true 2>/dev/null || { echo "skipped: no mount namespace here (unshare -m)"; exit 77; }
    scratch_dir quick-start
    mkdir "$tmp/usr-local" "$tmp/src"
    cp -a /etc "$tmp/etc"
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source" ls-files -z | tar -C "$source" --null -T - -cf - | tar -C "$tmp/src" -xf -
    else
        tar -C "$source" --exclude='./build*' -cf - . | tar -C "$tmp/src" -xf -
    fi
    rc=0
    unshare -m --propagation private bash "$0" --inside "$tmp" "$readme" || rc=$?
    exit "$rc"
fi

tmp=$2 readme=$3
mount --bind "$tmp/usr-local" /usr/local
mount --bind "$tmp/etc" /etc
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
unset LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_PATH PKG_CONFIG_LIBDIR CPATH LIBRARY_PATH

# The quick start's fenced blocks, one file each: block-N.LANG.
awk -v dir="$tmp" '
    /^## / { inside = ($0 == "## Quick start") }
    !inside { next }
    /^```[a-z]+$/ && !file { n++; file = sprintf("%s/block-%d.%s", dir, n, substr($0, 4)); next }
    /^```$/ && file { close(file); file = ""; next }
    file { print > file }' "$readme"
shopt -s nullglob
sh_blocks=("$tmp"/block-*.sh)
make_blocks=("$tmp"/block-*.make)
shopt -u nullglob
[ ${#sh_blocks[@]} -eq 2 ] && [ ${#make_blocks[@]} -eq 1 ] ||
    { echo "FAIL: README's quick start should have two sh blocks and one make block" >&2; exit 1; }
build_block=${sh_blocks[0]} gcc_block=${sh_blocks[1]} make_block=${make_blocks[0]}

# A program built with README's pkg-config line, run on a file of plain text.
cp "$packaging_dir/consumer/main.c" "$tmp/app.c"
printf 'int x;\n' >"$tmp/plain.c"
app_starts() {
    # shellcheck disable=SC2046
    cc -o "$tmp/app" "$tmp/app.c" $(pkg-config --cflags --libs sjpp) 2>"$tmp/app.log" || {
        cat "$tmp/app.log" >&2
        return 2
    }
    "$tmp/app" "$tmp/plain.c" >/dev/null 2>"$tmp/app-run.log"
}

echo "== building from source as README says"
ldconfig_seen=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    command=${line#sudo }
    case $command in
    "apt-get install "*)
        # shellcheck disable=SC2086
        missing=$(sjpp_missing_packages ${command#apt-get install })
        [ -z "$missing" ] && pass "the packages README names are installed: ${command#apt-get install }" ||
            fail "README's packages are not all installed here: $missing"
        continue ;;
    ldconfig)
        rc=0
        app_starts || rc=$?
        [ "$rc" -eq 127 ] && grep -q 'libsjpp.so.1: cannot open shared object file' "$tmp/app-run.log" &&
            pass "before ldconfig a program linked with the library does not start" ||
            fail "before ldconfig the program gave $rc: $(cat "$tmp/app-run.log")"
        ldconfig_seen=1 ;;
    esac
    echo "\$ $command"
    if (cd "$tmp/src" && bash -euo pipefail -c "$command") >"$tmp/step.log" 2>&1; then
        pass "$command"
    else
        fail "$command:"
        tail -n 30 "$tmp/step.log" >&2
        exit 1
    fi
done <"$build_block"
[ "$ldconfig_seen" = 1 ] || fail "README's build block runs no ldconfig"
[ -x /usr/local/bin/sjpp ] && pass "sjpp is installed in /usr/local/bin" || fail "no /usr/local/bin/sjpp"
[ -e "$tmp/usr-local/lib/libsjpp.so.1" ] && pass "the install went to the copy of /usr/local" ||
    fail "the library is not in the copy of /usr/local"
if app_starts; then
    pass "after ldconfig the program linked with the library starts"
    check_host quick-start-app 1 "$tmp/app"
else
    fail "after ldconfig the program still does not start: $(cat "$tmp/app-run.log")"
fi

echo "== README's make rule"
project=$tmp/project
mkdir -p "$project/src" "$project/include"
cp "$make_block" "$project/Makefile"
# 表 is 0x95 0x5C and ソ 0x83 0x5C in Shift_JIS: each ends in the byte of "\".
literal=$'\x95\x5c\x83\x5c'
printf '#define MESSAGE "%s"\n' "$literal" >"$project/include/msg.h"
printf '#include <msg.h>\nconst char *message = MESSAGE;\n' >"$project/src/main.c"
if make -C "$project" >"$tmp/make.log" 2>&1; then
    pass "make builds out/main.c"
else
    fail "make failed:"
    cat "$tmp/make.log" >&2
fi
printf 'out/main.c: src/main.c include/msg.h\ninclude/msg.h:\n' >"$tmp/expected.d"
same_bytes "-MD -MP wrote out/main.c.d" "$tmp/expected.d" "$project/out/main.c.d"
touch -d '1 hour ago' "$project/out/main.c"
rc=0
make -C "$project" -q >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 1 ] && pass "a header newer than the output makes make remake it" ||
    fail "make -q gave $rc with the header newer than the output, expected 1"
make -C "$project" >/dev/null 2>&1 || fail "make after touching nothing but the output's time"

echo "== README's gcc line on the output"
gcc_line=$(grep -v '^$' "$gcc_block")
if (cd "$project" && bash -euo pipefail -c "$gcc_line") >"$tmp/gcc.log" 2>&1; then
    pass "$gcc_line"
    printf '#include <stdio.h>\nextern const char *message;\nint main(void) { fputs(message, stdout); return 0; }\n' \
        >"$tmp/print.c"
    if cc -o "$tmp/print" "$tmp/print.c" "$project/out/main.o" 2>"$tmp/print.log"; then
        "$tmp/print" >"$tmp/printed.txt"
        printf '%s' "$literal" >"$tmp/expected-literal.txt"
        same_bytes "the compiled literal holds 表 and ソ in Shift_JIS" "$tmp/expected-literal.txt" "$tmp/printed.txt"
    else
        fail "the object did not link:"
        cat "$tmp/print.log" >&2
    fi
else
    fail "$gcc_line:"
    cat "$tmp/gcc.log" >&2
fi
plain_line=${gcc_line/ -finput-charset=CP932 -fexec-charset=CP932/}
[ "$plain_line" != "$gcc_line" ] || fail "README's gcc line does not hold the two charset options"
(cd "$project" && bash -c "$plain_line") >/dev/null 2>&1 && fail "gcc without the charset options compiled the output" ||
    pass "without the two options gcc refuses the output"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of README's quick start failed" >&2
    exit 1
fi
echo "README's quick start works as written"
