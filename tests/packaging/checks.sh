# Sourced by the packaging tests (install_and_consume.sh here,
# tests/windows/release_zip.sh and tests/example_project/build_example.sh):
# a scratch directory, counted failures and byte comparisons.
failures=0

# Makes the scratch directory $tmp (named after $1), removed on exit unless
# SJPP_KEEP_TEMP=1 asks to keep it for a look afterwards. A script with more
# to undo sets its own EXIT trap and calls remove_scratch_dir from it.
scratch_dir() {
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-$1.XXXXXX")
    trap remove_scratch_dir EXIT
}
remove_scratch_dir() {
    if [ "${SJPP_KEEP_TEMP:-}" = 1 ]; then
        echo "temporary files kept in $tmp"
    else
        rm -rf "$tmp"
    fi
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Compares a file with the expected bytes; shows both on a difference.
same_bytes() {
    local what=$1 expected=$2 actual=$3
    if cmp -s "$expected" "$actual"; then
        pass "$what"
    else
        fail "$what: output differs"
        echo "--- expected" >&2; od -c "$expected" | head -40 >&2 || true
        echo "--- actual" >&2; od -c "$actual" | head -40 >&2 || true
    fi
}

# After a run on missing.c with -omissing.out in WORK, which exited with RC:
# the failure, its one message, and nothing written.
#   expect_missing_input_failure NAME WORK RC
expect_missing_input_failure() {
    local name=$1 work=$2 rc=$3
    [ "$rc" -eq 1 ] || fail "$name: result $rc on a missing input, expected 1"
    printf 'error [1]: Cannot open input file: missing.c\r\n' >"$work/expected-error.txt"
    same_bytes "$name: message for a missing input" "$work/expected-error.txt" "$work/stderr.txt"
    [ -s "$work/stdout.txt" ] && fail "$name: standard output not empty after a failure"
    [ -e "$work/missing.out" ] && fail "$name: output file written after a failure"
    return 0
}
