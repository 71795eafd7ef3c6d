#!/usr/bin/env bash
# Configuring as README's install lines and ./run.sh do works where the test
# packages are missing: with googletest and Python 3 hidden from CMake,
# configure says in one line what is missing and that the tests are off,
# and goes on; the library and the command build, install and run. Asking
# for the tests by name without them fails, naming the missing package.
#   configure_without_tests.sh CMAKE SOURCE_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 CMAKE SOURCE_DIR" >&2; exit 2; }
cmake_cmd=$1 source=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=packaging/checks.sh
. "$here/packaging/checks.sh"
scratch_dir configure
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)

if "$cmake_cmd" -S "$source" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${hidden[@]}" \
    >"$tmp/configure.out" 2>"$tmp/configure.err"; then
    pass "configure goes on without the test packages"
else
    fail "configure failed without the test packages:"
    cat "$tmp/configure.err" >&2
fi
said=$(grep '^sjpp: ' "$tmp/configure.err" || true)
[ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] && pass "configure says so in one line: $said" ||
    fail "configure did not say in one line that the tests are off: '$said'"
case $said in
*googletest*"Python 3"*"tests are off"*-DSJPP_BUILD_TESTS=ON*) pass "the line names what is missing and how to turn the tests on" ;;
*) fail "the line does not name googletest, Python 3 and -DSJPP_BUILD_TESTS=ON: '$said'" ;;
esac
grep -q 'sjpp_unit_tests' "$tmp/build/build.ninja" && fail "the tests are in the build all the same"

if "$cmake_cmd" --build "$tmp/build" >"$tmp/build.log" 2>&1 &&
    "$cmake_cmd" --install "$tmp/build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1; then
    pass "the library and the command build and install"
    printf 'int x = N;\n' >"$tmp/main.c"
    out=$("$tmp/prefix/bin/sjpp" -DN=1 "$tmp/main.c" | tr -d '\r' | tail -n 1)
    [ "$out" = "int x = 1 /* N */;" ] && pass "the installed command runs" || fail "the installed command printed '$out'"
else
    fail "build or install failed:"
    cat "$tmp/build.log" "$tmp/install.log" >&2
fi

if "$cmake_cmd" -S "$source" -B "$tmp/asked" -G Ninja -DSJPP_BUILD_TESTS=ON "${hidden[@]}" \
    >"$tmp/asked.out" 2>"$tmp/asked.err"; then
    fail "configure with -DSJPP_BUILD_TESTS=ON went on without googletest"
else
    grep -q 'GTest' "$tmp/asked.err" && pass "-DSJPP_BUILD_TESTS=ON fails loudly without googletest" ||
        { fail "-DSJPP_BUILD_TESTS=ON failed without naming googletest:"; cat "$tmp/asked.err" >&2; }
fi

[ "$failures" -eq 0 ] || { echo "$failures configure check(s) failed" >&2; exit 1; }
echo "all configure checks passed"
