# shellcheck shell=bash
# Sourced by the packaging tests (install_and_consume.sh, debian_packages.sh,
# debian_root_install.sh and linux_archive.sh here,
# tests/windows/release_zip.sh and tests/example_project/build_example.sh):
# a scratch directory, counted failures and byte comparisons, and the checks
# of an installed library and command ($major is the library's major version).
failures=0
packaging_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# Whether a program loads libsjpp from the library directory DIR (after links).
#   loads_library_from PROGRAM DIR
loads_library_from() {
    local loaded
    # shellcheck disable=SC2154  # $major is the sourcing script's
    loaded=$(ldd "$1" | sed -n "s/^[[:space:]]*libsjpp\.so\.$major => \(.*\) (0x[0-9a-f]*)\$/\1/p")
    if [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$2/libsjpp.so.$major")" ]; then
        return 0
    fi
    fail "$1 does not load the library in $2:"
    ldd "$1" >&2 || true
    return 1
}

# Whether PROGRAM loads no library at all: no program interpreter, nothing needed.
#   loads_nothing PROGRAM
loads_nothing() {
    local needed
    readelf -h "$1" >/dev/null 2>&1 || { fail "$1 is not an ELF file"; return 1; }
    if grep -q INTERP <<<"$(readelf -l "$1")"; then
        fail "$1 has a program interpreter"
        return 1
    fi
    needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    if [ -n "$needed" ]; then
        fail "$1 needs shared libraries: $needed"
        return 1
    fi
    return 0
}

# Runs a host on the example and on a missing input; checks outputs and results.
#   check_host NAME WITH_O HOST...
# WITH_O=1 writes the output with -o, and standard output must stay empty.
check_host() {
    local name=$1 with_o=$2
    shift 2
    local work=$tmp/run-$name
    rm -rf "$work"
    cp -R "$packaging_dir/example" "$work"
    local rc=0
    if [ "$with_o" = 1 ]; then
        (cd "$work" && "$@" -Iinc -DLANG_JA -DCOUNT=3 main.c -oresult.out >stdout.txt 2>stderr.txt) || rc=$?
        [ -s "$work/stdout.txt" ] && fail "$name: standard output not empty with -o"
    else
        (cd "$work" && "$@" -Iinc -DLANG_JA -DCOUNT=3 main.c >result.out 2>stderr.txt) || rc=$?
    fi
    [ "$rc" -eq 0 ] || fail "$name: result $rc on the example, expected 0"
    [ -s "$work/stderr.txt" ] && { fail "$name: messages on the example:"; cat "$work/stderr.txt" >&2; }
    if [ -f "$work/result.out" ]; then
        same_bytes "$name: example output" "$packaging_dir/example/expected.out" "$work/result.out"
    else
        fail "$name: no output file"
    fi

    rc=0
    (cd "$work" && "$@" -DCOUNT=3 missing.c -omissing.out >stdout.txt 2>stderr.txt) || rc=$?
    expect_missing_input_failure "$name" "$work" "$rc"
}

# Builds tests/packaging/consumer/main.c into PROGRAM with the flags
# pkg-config gives for the sjpp.pc in PC_DIR, through make, which hands them
# to the shell as a user's Makefile would (pkgconf writes a blank in a path
# as "\ "). With a library directory as RPATH, the program is linked to find
# the library there.
#   make_pkg_config_consumer NAME PC_DIR PROGRAM [RPATH]
make_pkg_config_consumer() {
    local name=$1 pc_dir=$2 program=$3 rpath=${4:-}
    local dir=$tmp/make-$name
    mkdir -p "$dir"
    cp "$packaging_dir/consumer/main.c" "$dir/main.c"
    # shellcheck disable=SC2016  # make's variables, not the shell's
    printf '%s\n' 'SJPP_CFLAGS := $(shell pkg-config --cflags sjpp)' \
        'SJPP_LIBS := $(shell pkg-config --libs sjpp)' \
        'consumer: main.c' \
        '	$(CC) -std=c99 -Wall -Wextra -pedantic -Werror $(SJPP_CFLAGS) -o $@ main.c $(SJPP_LIBS) $(LINK_EXTRA)' \
        >"$dir/Makefile"
    local extra=''
    [ -n "$rpath" ] && extra="-Wl,-rpath,'$rpath'"
    if PKG_CONFIG_PATH=$pc_dir make -C "$dir" CC="${CC:-cc}" LINK_EXTRA="$extra" >"$dir.log" 2>&1; then
        pass "$name built through make with pkg-config --cflags --libs sjpp"
        cp "$dir/consumer" "$program"
    else
        fail "$name did not build through make with pkg-config:"
        cat "$dir.log" >&2
        return 1
    fi
}

# Builds tests/packaging/consumer with find_package(sjpp) against the
# prefix PREFIX in DIR; the program is DIR/consumer.
#   cmake_prefix_consumer NAME PREFIX DIR
cmake_prefix_consumer() {
    local name=$1 at=$2 dir=$3
    if cmake -S "$packaging_dir/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$at" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
        >"$dir.configure.log" 2>&1 && cmake --build "$dir" >"$dir.build.log" 2>&1; then
        pass "$name configured and built with find_package(sjpp)"
    else
        fail "$name with find_package(sjpp) did not configure or build:"
        cat "$dir.configure.log" "$dir.build.log" 2>/dev/null >&2
        return 1
    fi
}
