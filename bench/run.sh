#!/usr/bin/env bash
# Benchmarks of sjpp against gcc -E -P, clang -E -P, tcc -E -P and mcpp -P, on generated and on real
# text, plus its own scaling and memory checks.
#
#   bench/run.sh           install what is missing, build, generate inputs into
#                          bench/out/, time, print the tables, then the >2 GiB run
#   bench/run.sh huge      only the run on a file larger than 2 GiB (temporary
#                          directory, deleted afterwards; needs about 6 GiB of disk
#                          and 8 GiB of memory)
#   bench/run.sh compare OLD NEW
#                          two sjpp commands against each other, alternating, on
#                          every input shape (compare.py); the inputs as above
#
# Environment: RUNS (alternating pairs per comparison, default 10), FILE_RUNS
# (pairs of the 2,000-file loops, default 5), WARMUP (warm-up rounds, default 1),
# SCALE_MB (N of the N / 2N pair, default 16), HUGE=0 (leave out the >2 GiB run),
# BENCH_OUT (default bench/out), TMPDIR (where the huge run puts its files).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH=$ROOT/bench
BUILD=$ROOT/build-bench
SJPP=$BUILD/host/sjpp
TOOLS=$BUILD/bench-tools
GEN=$BENCH/gen_input.py
OUT=${BENCH_OUT:-$BENCH/out}
RUNS=${RUNS:-10}
FILE_RUNS=${FILE_RUNS:-5}
WARMUP=${WARMUP:-1}
SCALE_MB=${SCALE_MB:-16}
HUGE=${HUGE:-1}
MODE=${1:-all}
[[ $MODE == all || $MODE == huge || ($MODE == compare && $# -eq 3) ]] ||
    { echo "usage: $0 [huge | compare OLD NEW]" >&2; exit 2; }

# mcpp warns about an unknown encoding under a UTF-8 locale; all tools run in C.
export LC_ALL=C

log() { printf '%s\n' "$*" >&2; }

# The real texts come from these packages: the dictionaries (EUC-JP) and the
# C headers of the C library and of the kernel.
DICT_PACKAGES=(skkdic edict enamdict)
DICT_SOURCES=(/usr/share/skk/SKK-JISYO.L /usr/share/edict/edict /usr/share/edict/enamdict)
HEADER_PACKAGES=(libc6-dev linux-libc-dev)

# shellcheck source=scripts/ensure_tools.sh
. "$ROOT/scripts/ensure_tools.sh"
ensure_packages cmake ninja-build g++ flex libfl-dev gcc mcpp tcc clang time python3 \
    "${DICT_PACKAGES[@]}" "${HEADER_PACKAGES[@]}" >&2

build() {
    if [[ ! -f $BUILD/build.ninja ]] || ! grep -q '^SJPP_BUILD_BENCH:BOOL=ON' "$BUILD/CMakeCache.txt"; then
        cmake -G Ninja -B "$BUILD" -S "$ROOT" -DCMAKE_BUILD_TYPE=Release -DSJPP_BUILD_TESTS=OFF \
            -DSJPP_BUILD_BENCH=ON >&2
    fi
    ninja -C "$BUILD" >&2
    mkdir -p "$TOOLS"
    if [[ ! -x $TOOLS/spawn_each || $BENCH/spawn_each.c -nt $TOOLS/spawn_each || $BENCH/path_list.h -nt $TOOLS/spawn_each || $BENCH/quiet_run.h -nt $TOOLS/spawn_each ]]; then
        cc -O2 -Wall -Wextra -o "$TOOLS/spawn_each" "$BENCH/spawn_each.c"
    fi
    if [[ ! -x $TOOLS/spawn_rounds || $BENCH/spawn_rounds.c -nt $TOOLS/spawn_rounds || $BENCH/quiet_run.h -nt $TOOLS/spawn_rounds ]]; then
        cc -O2 -Wall -Wextra -o "$TOOLS/spawn_rounds" "$BENCH/spawn_rounds.c"
    fi
    if [[ ! -x $TOOLS/peak_rss || $BENCH/peak_rss.c -nt $TOOLS/peak_rss ]]; then
        cc -O2 -Wall -Wextra -o "$TOOLS/peak_rss" "$BENCH/peak_rss.c"
    fi
    if [[ ! -x $TOOLS/empty_static || $BENCH/empty.c -nt $TOOLS/empty_static ]]; then
        cc -O2 -static -o "$TOOLS/empty_static" "$BENCH/empty.c"
    fi
    if [[ ! -x $TOOLS/lib_each || $BENCH/lib_each.c -nt $TOOLS/lib_each || $BENCH/path_list.h -nt $TOOLS/lib_each ]]; then
        cc -O2 -Wall -Wextra -I"$ROOT/include" -o "$TOOLS/lib_each" "$BENCH/lib_each.c" \
            -L"$BUILD" -lsjpp -Wl,-rpath,"$BUILD"
    fi
}

# ---------------------------------------------------------------------------
# The >2 GiB run: 144 copies of a 16 MiB c text, through sjpp with -o, under
# /usr/bin/time -v; the output must be the opening marker and 144 copies of
# the output for one copy.
huge_run() {
    local tmp free_kb repeat size rc verdict osize
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-huge.XXXXXX")
    free_kb=$(df -Pk "$tmp" | awk 'NR == 2 {print $4}')
    if (( free_kb < 6 * 1024 * 1024 )); then
        rmdir "$tmp"; log "less than 6 GiB free in ${TMPDIR:-/tmp}; set TMPDIR"; return 1
    fi
    # shellcheck disable=SC2064
    trap "rm -rf '$tmp'" EXIT
    log "generating the >2 GiB input in $tmp"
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
rss = int(v["Maximum resident set size (kbytes)"]) / 1024
limit = size / 2**20 + 16
print()
print(">2 GiB run: input %d bytes (%.2f GiB), output %d bytes, exit status %s" % (
    size, size / 2**30, osize, sys.argv[4]))
print("  wall %.2f s (user %s s, sys %s s), %.1f MB/s" % (
    wall, v["User time (seconds)"], v["System time (seconds)"], size / 1e6 / wall))
print("  peak RSS %.0f MiB with -o; limit input + 16 MiB = %.0f MiB: %s" % (
    rss, limit, "pass" if rss <= limit else "FAIL"))
print("  output = marker + %s copies of the output of one copy: %s" % (sys.argv[5], sys.argv[6]))
EOF
    rm -rf "$tmp"
    trap - EXIT
    [[ $verdict == PASS ]]
}

build

if [[ $MODE == huge ]]; then
    huge_run
    exit
fi

# ---------------------------------------------------------------------------
rev=$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo unknown)
mkdir -p "$OUT/inputs" "$OUT/results"
IN=$OUT/inputs
RES=$OUT/results
[[ $MODE == compare ]] || rm -rf "${RES:?}"/*

# Inputs are generated once and kept until the generator, the sizes or the
# packages of the real texts change.
versions=$(dpkg-query -W -f='${Package}=${Version} ' "${DICT_PACKAGES[@]}" "${HEADER_PACKAGES[@]}")
stamp="$(sha256sum "$GEN" | cut -d' ' -f1) scale=$SCALE_MB $versions"
if [[ ! -f $IN/stamp || $(cat "$IN/stamp") != "$stamp" ]]; then
    log "generating inputs in $IN"
    rm -rf "${IN:?}"/*
    python3 "$GEN" c "$IN/c.c" --size-mb 16 &
    python3 "$GEN" sjis "$IN/sjis.txt" --size-mb 30 &
    python3 "$GEN" c "$IN/scale_1.c" --size-mb "$SCALE_MB" --seed 2 &
    python3 "$GEN" c "$IN/scale_2.c" --size-mb "$((2 * SCALE_MB))" --seed 2 &
    python3 "$GEN" names "$IN/names_10.c" --size-mb 16 --names 10 &
    python3 "$GEN" names "$IN/names_10000.c" --size-mb 16 --names 10000 &
    python3 "$GEN" longident "$IN/long_ident.c" --size-mb 10 &
    python3 "$GEN" quotes "$IN/long_blanks.c" --size-mb 10 &
    python3 "$GEN" c "$IN/lines.c" --size-mb 10 --seed 3 &
    python3 "$GEN" ident "$IN/ident.c" --size-mb 16 --seed 4 &
    python3 "$GEN" headers "$IN/headers.c" --packages "${HEADER_PACKAGES[@]}" >"$IN/headers.count" &
    python3 "$GEN" dict "$IN/dict.txt" --size-mb 29.5 --sources "${DICT_SOURCES[@]}" &
    failed=0
    for job in $(jobs -p); do wait "$job" || failed=1; done
    [[ $failed -eq 0 ]] || { log "input generation failed"; exit 1; }
    # 2,000 files of at most 8 KiB cut from the identifier-dense text.
    python3 "$GEN" files "$IN/files" --from "$IN/ident.c" --count 2000 --size-kb 8
    echo "$stamp" >"$IN/stamp"
fi

if [[ $MODE == compare ]]; then
    exec python3 "$BENCH/compare.py" --tools "$TOOLS" --inputs "$IN" --runs "$RUNS" --file-runs "$FILE_RUNS" \
        --warmup "$WARMUP" "$2" "$3"
fi

{
    echo "sjpp $rev (Release), $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cores," \
        "$(awk '/^MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)," \
        "$(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
    echo "$(gcc --version | head -1); $(clang --version | head -1); tcc $(dpkg-query -W -f='${Version}' tcc);" \
        "mcpp $(dpkg-query -W -f='${Version}' mcpp); every tool single-threaded"
    echo "joined headers: $(cat "$IN/headers.count") files of ${HEADER_PACKAGES[*]}; $versions"
    echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
} | tee "$RES/summary.txt"

python3 "$BENCH/measure.py" --sjpp "$SJPP" --tools "$TOOLS" --inputs "$IN" --results "$RES" \
    --runs "$RUNS" --file-runs "$FILE_RUNS" --warmup "$WARMUP" --scan-speed "$BUILD/bench/scan_speed" |
    tee -a "$RES/summary.txt"

if [[ $HUGE != 0 ]]; then
    huge_run | tee -a "$RES/summary.txt"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$RES/summary.txt"
