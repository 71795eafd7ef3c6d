#!/usr/bin/env bash
# Builds sjpp and runs every test suite: the Linux build, then the same tests
# in an address+undefined sanitizer build.
set -euo pipefail
SJPP_ROOT=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$SJPP_ROOT/scripts/ensure_tools.sh"
jobs=$(nproc 2>/dev/null || echo 2)

ensure_test_tools

echo "== build and test (build/)"
ensure_build "$SJPP_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSJPP_BUILD_TESTS=ON
ctest --test-dir "$SJPP_ROOT/build" --output-on-failure -j "$jobs"

echo "== sanitizer build and test (build-asan/)"
ensure_build "$SJPP_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSJPP_SANITIZE=ON -DSJPP_BUILD_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$SJPP_ROOT/build-asan" --output-on-failure -j "$jobs"

echo "== fuzzing (build-fuzz/)"
"$SJPP_ROOT/tests/fuzz/run.sh" "${SJPP_FUZZ_SECONDS:-60}"

echo "== Windows build, tested under wine (build-win/)"
"$SJPP_ROOT/tests/windows/run.sh"

echo "== all test suites passed"
