# Sourced by the packaging tests: counted failures and byte comparisons.
failures=0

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
