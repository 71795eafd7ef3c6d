#!/bin/sh
# The shared library exports cpp_main and nothing else of ours or of the C++ library.
#   check_exports.sh LIBRARY
#   check_exports.sh --private-runtime LIBRARY [PROGRAM...]
# With --private-runtime (a build that links the C++ runtime in), the library
# and each PROGRAM must also need neither libstdc++.so nor libgcc_s.so.
set -eu
private_runtime=0
if [ "${1:-}" = "--private-runtime" ]; then
    private_runtime=1
    shift
fi
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$symbols" != "cpp_main" ]; then
    echo "unexpected exported symbols in $lib:" >&2
    echo "$symbols" >&2
    exit 1
fi
echo "only cpp_main is exported"
[ "$private_runtime" = 1 ] || exit 0

for file in "$@"; do
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    # Every program and library here needs the C library; without it in the
    # list, the list was not read.
    if ! printf '%s\n' "$needed" | grep -q '^libc\.so\.'; then
        echo "cannot read the needed libraries of $file:" >&2
        readelf -d "$file" >&2 || true
        exit 1
    fi
    runtime=$(printf '%s\n' "$needed" | grep -E '^(libstdc\+\+|libgcc_s)\.so' || true)
    if [ -n "$runtime" ]; then
        echo "$file needs the shared C++ runtime:" >&2
        echo "$runtime" >&2
        exit 1
    fi
    echo "$file needs no shared C++ runtime"
done
