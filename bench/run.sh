#!/usr/bin/env bash
# Benchmarks of sjpp against gcc -E -P and mcpp -P, plus its own scaling checks.
#
#   bench/run.sh           build, generate inputs into bench/out/, time, print the table
#   bench/run.sh huge      one run on a file larger than 2 GiB (temporary directory,
#                          deleted afterwards; needs about 6 GiB of disk and 8 GiB of memory)
#
# Environment: RUNS (timed runs per command, default 10), WARMUP (default 2),
# SCALE_MB (N of the N / 2N pair, default 16), BENCH_OUT (default bench/out),
# NO_HYPERFINE=1 (time with bash instead), TMPDIR (where the huge run puts its files).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
BUILD=$ROOT/build-bench
SJPP=$BUILD/host/sjpp
GEN=$BENCH/gen_input.py
OUT=${BENCH_OUT:-$BENCH/out}
RUNS=${RUNS:-10}
WARMUP=${WARMUP:-2}
SCALE_MB=${SCALE_MB:-16}
MODE=${1:-all}

# mcpp warns about an unknown encoding under a UTF-8 locale; all tools run in C.
export LC_ALL=C

log() { printf '%s\n' "$*" >&2; }

build() {
    if [[ ! -f $BUILD/build.ninja ]]; then
        cmake -G Ninja -B "$BUILD" -S "$ROOT" -DCMAKE_BUILD_TYPE=Release -DSJPP_BUILD_TESTS=OFF >&2
    fi
    ninja -C "$BUILD" >&2
}

need_gnu_time() {
    if [[ ! -x /usr/bin/time ]]; then
        log "installing GNU time for peak memory figures"
        if [[ $(id -u) -eq 0 ]]; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >&2
        else
            sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >&2
        fi
    fi
}

# Peak resident set size in KiB of one run of the command, output discarded.
peak_rss() {
    local err
    err=$(mktemp)
    if ! /usr/bin/time -v "$@" >/dev/null 2>"$err"; then
        log "command failed: $*"; cat "$err" >&2; rm -f "$err"; return 1
    fi
    awk -F': *' '/Maximum resident set size/ {print $2}' "$err"
    rm -f "$err"
}

# ---------------------------------------------------------------------------
if [[ $MODE == huge ]]; then
    build
    need_gnu_time
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-huge.XXXXXX")
    free_kb=$(df -Pk "$tmp" | awk 'NR == 2 {print $4}')
    if (( free_kb < 6 * 1024 * 1024 )); then
        rmdir "$tmp"; log "less than 6 GiB free in ${TMPDIR:-/tmp}; set TMPDIR"; exit 1
    fi
    trap 'rm -rf "$tmp"' EXIT
    log "generating the input in $tmp"
    repeat=$(python3 "$GEN" huge "$tmp/huge.c" --chunk-out "$tmp/chunk.c")
    size=$(stat -c %s "$tmp/huge.c")
    log "input: $size bytes ($repeat copies of $(stat -c %s "$tmp/chunk.c") bytes)"
    "$SJPP" -o"$tmp/chunk.out" "$tmp/chunk.c"
    log "running sjpp"
    set +e
    /usr/bin/time -v "$SJPP" -o"$tmp/huge.out" "$tmp/huge.c" 2>"$tmp/time.txt"
    rc=$?
    set -e
    verdict=FAIL
    if [[ $rc -eq 0 ]]; then
        # The output is the opening marker, then the output of one copy (without its
        # own marker) once per copy.
        if python3 - "$tmp/chunk.out" "$tmp/huge.out" "$repeat" <<'EOF'
import sys
chunk = open(sys.argv[1], "rb").read()
body = chunk[chunk.index(b"\n") + 1:]
repeat = int(sys.argv[3])
with open(sys.argv[2], "rb") as f:
    f.readline()
    for i in range(repeat):
        if f.read(len(body)) != body:
            print("output differs in copy %d" % i, file=sys.stderr)
            sys.exit(1)
    if f.read(1):
        print("output too long", file=sys.stderr)
        sys.exit(1)
EOF
        then verdict=PASS; fi
    else
        tail -5 "$tmp/time.txt" >&2
    fi
    osize=$(stat -c %s "$tmp/huge.out" 2>/dev/null || echo 0)
    python3 - "$tmp/time.txt" "$size" "$osize" "$rc" "$repeat" "$verdict" <<'EOF'
import sys
v = {}
for line in open(sys.argv[1]):
    k, _, x = line.strip().rpartition(": ")
    v[k] = x
clock = v["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":")
wall = sum(float(x) * 60 ** i for i, x in enumerate(reversed(clock)))
size, osize = int(sys.argv[2]), int(sys.argv[3])
print()
print(">2 GiB run: input %d bytes (%.2f GiB), output %d bytes, exit status %s" % (
    size, size / 2**30, osize, sys.argv[4]))
print("  wall %.2f s (user %s s, sys %s s), %.1f MB/s, peak RSS %.0f MiB" % (
    wall, v["User time (seconds)"], v["System time (seconds)"], size / 1e6 / wall,
    int(v["Maximum resident set size (kbytes)"]) / 1024))
print("  output = marker + %s copies of the output of one copy: %s" % (sys.argv[5], sys.argv[6]))
EOF
    [[ $verdict == PASS ]]
    exit
fi

[[ $MODE == all ]] || { log "usage: $0 [huge]"; exit 2; }

# ---------------------------------------------------------------------------
build
rev=$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo unknown)
need_gnu_time
mkdir -p "$OUT/inputs" "$OUT/results"
IN=$OUT/inputs
RES=$OUT/results
rm -f "$RES"/*

# Inputs are generated once and kept until the generator or the sizes change.
stamp="$(sha256sum "$GEN" | cut -d' ' -f1) scale=$SCALE_MB"
if [[ ! -f $IN/stamp || $(cat "$IN/stamp") != "$stamp" ]]; then
    log "generating inputs in $IN"
    rm -f "$IN"/*
    python3 "$GEN" c "$IN/c.c" --size-mb 16 &
    python3 "$GEN" sjis "$IN/sjis.txt" --size-mb 30 &
    python3 "$GEN" c "$IN/scale_1.c" --size-mb "$SCALE_MB" --seed 2 &
    python3 "$GEN" c "$IN/scale_2.c" --size-mb "$((2 * SCALE_MB))" --seed 2 &
    python3 "$GEN" names "$IN/names_10.c" --size-mb 16 --names 10 &
    python3 "$GEN" names "$IN/names_10000.c" --size-mb 16 --names 10000 &
    python3 "$GEN" longident "$IN/long_ident.c" --size-mb 10 &
    python3 "$GEN" quotes "$IN/long_blanks.c" --size-mb 10 &
    python3 "$GEN" c "$IN/lines.c" --size-mb 10 --seed 3 &
    failed=0
    for job in $(jobs -p); do wait "$job" || failed=1; done
    [[ $failed -eq 0 ]] || { log "input generation failed"; exit 1; }
    echo "$stamp" >"$IN/stamp"
fi

# Every tool must accept every input it is timed on.
check() {
    local err
    err=$(mktemp)
    if ! "$@" >/dev/null 2>"$err"; then
        log "FAILED (exit status): $*"; head -5 "$err" >&2; rm -f "$err"; exit 1
    fi
    rm -f "$err"
}

# time_case ID TOOL INPUT COMMAND...: times the command, output to /dev/null, and
# appends "id tool input bytes mean stddev median min runs" to results/times.tsv.
time_case() {
    local id=$1 tool=$2 input=$3
    shift 3
    check "$@"
    local bytes
    bytes=$(stat -c %s "$input")
    if [[ -z ${NO_HYPERFINE:-} ]] && command -v hyperfine >/dev/null; then
        hyperfine -N --style none --warmup "$WARMUP" --runs "$RUNS" \
            --export-json "$RES/$id.$tool.json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1
        python3 - "$RES/$id.$tool.json" "$id" "$tool" "$(basename "$input")" "$bytes" >>"$RES/times.tsv" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
t = r["times"]
print("\t".join(sys.argv[2:6] + ["%.6f" % x for x in (r["mean"], r["stddev"] or 0.0, r["median"], r["min"])] + [str(len(t))]))
EOF
    else
        # Best of N with bash's own timer.
        local times=() t i
        local TIMEFORMAT=%R
        for ((i = 0; i < WARMUP; i++)); do "$@" >/dev/null 2>&1; done
        for ((i = 0; i < RUNS; i++)); do
            t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
            times+=("$t")
        done
        python3 - "$id" "$tool" "$(basename "$input")" "$bytes" "${times[@]}" >>"$RES/times.tsv" <<'EOF'
import statistics, sys
t = [float(x) for x in sys.argv[5:]]
sd = statistics.stdev(t) if len(t) > 1 else 0.0
print("\t".join(sys.argv[1:5] + ["%.6f" % x for x in (statistics.mean(t), sd, statistics.median(t), min(t))] + [str(len(t))]))
EOF
    fi
    log "  $(tail -1 "$RES/times.tsv" | cut -f1-2,7 | tr '\t' ' ') s (median)"
}

# mem_case ID TOOL COMMAND...: peak resident set size, one run.
mem_case() {
    local id=$1 tool=$2
    shift 2
    printf '%s\t%s\t%s\n' "$id" "$tool" "$(peak_rss "$@")" >>"$RES/memory.tsv"
}

log "timing ($RUNS runs, $WARMUP warm-up runs per command)"
time_case a gcc   "$IN/c.c"        gcc -E -P "$IN/c.c"
time_case a mcpp  "$IN/c.c"        mcpp -P "$IN/c.c"
time_case a sjpp  "$IN/c.c"        "$SJPP" "$IN/c.c"
time_case b mcpp-sjis "$IN/sjis.txt" mcpp -P -e sjis "$IN/sjis.txt"
time_case b sjpp  "$IN/sjis.txt"   "$SJPP" "$IN/sjis.txt"
time_case cN  sjpp "$IN/scale_1.c" "$SJPP" "$IN/scale_1.c"
time_case c2N sjpp "$IN/scale_2.c" "$SJPP" "$IN/scale_2.c"
time_case d10    sjpp "$IN/names_10.c"    "$SJPP" "$IN/names_10.c"
time_case d10000 sjpp "$IN/names_10000.c" "$SJPP" "$IN/names_10000.c"
time_case e sjpp "$IN/long_ident.c"  "$SJPP" "$IN/long_ident.c"
time_case f sjpp "$IN/long_blanks.c" "$SJPP" "$IN/long_blanks.c"
time_case g sjpp "$IN/lines.c"       "$SJPP" "$IN/lines.c"

log "peak memory"
mem_case a gcc  gcc -E -P "$IN/c.c"
mem_case a mcpp mcpp -P "$IN/c.c"
mem_case a sjpp "$SJPP" "$IN/c.c"
mem_case b mcpp-sjis mcpp -P -e sjis "$IN/sjis.txt"
mem_case b sjpp "$SJPP" "$IN/sjis.txt"
mem_case c2N sjpp "$SJPP" "$IN/scale_2.c"
mem_case e sjpp "$SJPP" "$IN/long_ident.c"
mem_case f sjpp "$SJPP" "$IN/long_blanks.c"
mem_case g sjpp "$SJPP" "$IN/lines.c"

printf '\nsjpp %s (%s), %s; %s; %s\n' "$rev" "$(date -r "$BUILD/libsjpp.so" '+built %F %T' 2>/dev/null)" \
    "$(gcc --version | head -1)" "$(mcpp -v 2>&1 | head -1 | cut -c1-30)" "$(nproc) cores, every tool single-threaded"
python3 - "$RES/times.tsv" "$RES/memory.tsv" "$SCALE_MB" <<'EOF'
import sys
times = {}
rows = []
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("\t")
    key = (f[0], f[1])
    times[key] = dict(input=f[2], bytes=int(f[3]), mean=float(f[4]), sd=float(f[5]),
                      median=float(f[6]), min=float(f[7]), runs=int(f[8]))
    rows.append(key)
mem = {}
for line in open(sys.argv[2]):
    i, tool, kb = line.split()
    mem[(i, tool)] = int(kb)

print()
print("%-7s %-10s %-16s %8s %18s %9s %9s %9s" % ("case", "tool", "input", "MiB", "mean +- sd (s)", "median", "min", "MB/s"))
for key in rows:
    t = times[key]
    rss = mem.get(key)
    print("%-7s %-10s %-16s %8.1f %10.4f +- %.4f %9.4f %9.4f %9.1f%s" % (
        key[0], key[1], t["input"], t["bytes"] / 2**20, t["mean"], t["sd"], t["median"], t["min"],
        t["bytes"] / 1e6 / t["median"], "   peak RSS %.0f MiB" % (rss / 1024) if rss else ""))

def ratio(a, b, key):
    return times[a][key] / times[b][key]

n = sys.argv[3]
# Ratios are taken from the best run of each command (the least disturbed by
# other load on the machine); the ratio of the medians is shown beside it.
checks = [
    ("gcc -E -P / sjpp on (a)", ("a", "gcc"), ("a", "sjpp"), ">=", 2.0),
    ("mcpp -P / sjpp on (a)", ("a", "mcpp"), ("a", "sjpp"), ">=", 1.5),
    ("mcpp -P -e sjis / sjpp on (b)", ("b", "mcpp-sjis"), ("b", "sjpp"), ">=", 2.0),
    ("sjpp %s MiB / %s MiB (c)" % (2 * int(n), n), ("c2N", "sjpp"), ("cN", "sjpp"), "<=", 2.1),
    ("sjpp 10000 / 10 names (d)", ("d10000", "sjpp"), ("d10", "sjpp"), "<=", 1.2),
    ("sjpp long identifier / lines (e/g)", ("e", "sjpp"), ("g", "sjpp"), "<=", 2.0),
    ("sjpp long blanks / lines (f/g)", ("f", "sjpp"), ("g", "sjpp"), "<=", 2.0),
]
print()
print("%-38s %8s %8s   %-8s %s" % ("ratio", "best", "median", "target", "result"))
failed = 0
for name, a, b, op, target in checks:
    value = ratio(a, b, "min")
    ok = value >= target if op == ">=" else value <= target
    failed += not ok
    print("%-38s %8.2f %8.2f   %s %-5.1f %s" % (name, value, ratio(a, b, "median"), op, target, "pass" if ok else "FAIL"))
print()
print("%d of %d targets met" % (len(checks) - failed, len(checks)))
EOF
