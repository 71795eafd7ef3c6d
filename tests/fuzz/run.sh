#!/usr/bin/env bash
# Builds the libFuzzer target in build-fuzz/ and fuzzes cpp_main for a
# bounded time; exits non-zero on any finding (crash, sanitizer report,
# failed property check, leak, timeout or memory blow-up).
#
#   tests/fuzz/run.sh [SECONDS]        default 60 seconds, one process
#   JOBS=8 tests/fuzz/run.sh 3600      a longer run: an hour, 8 processes
#
# The seeds in tests/fuzz/corpus/ are read, never written, and
# tests/fuzz/frame_ends.dict gives the mutations whole tokens; the inputs found
# along the way go to build-fuzz/corpus/ (kept, so later runs start from
# them) and any finding to build-fuzz/artifacts/. Reproduce a finding with
#   build-fuzz/tests/fuzz/sjpp_fuzz build-fuzz/artifacts/crash-...
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$ROOT/scripts/ensure_tools.sh"
ensure_fuzz_tools
BUILD=$ROOT/build-fuzz
TIME=${1:-60}
JOBS=${JOBS:-1}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DSJPP_FUZZ=ON -DSJPP_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target sjpp_fuzz

mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
LOG=$BUILD/fuzz.log
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT

options=(-max_total_time="$TIME" -max_len=4096 -timeout=30 -rss_limit_mb=4096 -dict="$ROOT/tests/fuzz/frame_ends.dict"
         -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/")
if (( JOBS > 1 )); then
    options+=(-fork="$JOBS" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi

# The trees the target writes for every input live in memory where possible.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

echo "fuzzing for ${TIME}s with $JOBS process(es); log in $LOG"
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$BUILD/tests/fuzz/sjpp_fuzz" "${options[@]}" "$BUILD/corpus" "$ROOT/tests/fuzz/corpus" >"$LOG" 2>&1 || status=$?

findings=$(find "$BUILD/artifacts" -type f -newer "$stamp" | sort)
# One process prints its totals; in fork mode the last progress line has them.
grep -E '^stat::number_of_executed_units' "$LOG" || grep -E '^#[0-9]+' "$LOG" | tail -n 1 || tail -n 3 "$LOG"
if (( status != 0 )) || [[ -n $findings ]]; then
    echo "fuzzing found a problem (exit status $status):"
    grep -E -m 20 'ERROR|check failed|SUMMARY|Test unit written' "$LOG" || tail -n 40 "$LOG"
    [[ -n $findings ]] && printf '  %s\n' $findings
    exit 1
fi
echo "fuzzing found nothing"
