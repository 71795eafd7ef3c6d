#!/usr/bin/env bash
# What a kill can leave beside an output file: runs `sjpp -oout.c big.c` over
# an existing out.c of about 170 MB in a temporary directory (on the file
# system of $TMPDIR, default /tmp), kills each run with SIGKILL at a random
# moment, and counts the runs that left a file .sjpp-XXXXXXXX beside the
# target, and how many of those were the complete output. Then times the
# final rename with strace (when installed): over the existing file, and to a
# new target.
#
#   bench/kill_window.sh [RUNS]     default 40 runs; needs about 600 MB of disk
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SJPP=${SJPP:-$ROOT/build-bench/host/sjpp}
RUNS=${1:-40}
[ -x "$SJPP" ] || { echo "no $SJPP: run bench/run.sh once, or set SJPP" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-kill.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
python3 -c "
with open('big.c', 'w') as f:
    for i in range(2000000):
        f.write('int value_%d = compute(alpha, beta, gamma) + 12345; /* some comment text here */\n' % i)
"
start=$(date +%s.%N)
"$SJPP" -oout.c big.c
span=$(python3 -c "import time; print(round(time.time() - $start, 2))")
size=$(stat -c %s out.c)
echo "file system: $(df -PT . | awk 'NR == 2 {print $2}'); output $size bytes; one run $span s"
left=0 whole=0
for _ in $(seq "$RUNS"); do
    "$SJPP" -oout.c big.c &
    pid=$!
    sleep "$(python3 -c "import random; print(random.uniform(0, $span))")"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for f in .sjpp-*; do
        [ -e "$f" ] || continue
        left=$((left + 1))
        [ "$(stat -c %s "$f")" = "$size" ] && whole=$((whole + 1))
        rm -f "$f"
    done
    [ "$(stat -c %s out.c)" = "$size" ] || echo "out.c is not whole after a kill" >&2
done
echo "$left of $RUNS kills left a .sjpp- file beside out.c, $whole of them the complete output"
if command -v strace >/dev/null; then
    for target in out.c new.c; do
        rm -f new.c
        strace -T -e trace=rename "$SJPP" -o"$target" big.c 2>&1 | sed -n "s/^rename(.*) *= 0 <\(.*\)>/rename to $target: \1 s/p"
    done
fi
