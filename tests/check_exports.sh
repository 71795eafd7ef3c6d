#!/bin/sh
# The shared library exports cpp_main and nothing else of ours or of the C++ library.
#   check_exports.sh LIBRARY
#   check_exports.sh --private-runtime LIBRARY [--static-command COMMAND]
# With --private-runtime (a build that links the C++ runtime in), the library
# must also need neither libstdc++.so nor libgcc_s.so, only the C library;
# and COMMAND must be a position-independent executable (ELF type DYN) that
# loads nothing: no program interpreter, no needed library.
set -eu
private_runtime=0
if [ "${1:-}" = "--private-runtime" ]; then
    private_runtime=1
    shift
fi
lib=$1
shift
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$symbols" != "cpp_main" ]; then
    echo "unexpected exported symbols in $lib:" >&2
    echo "$symbols" >&2
    exit 1
fi
echo "only cpp_main is exported"
[ "$private_runtime" = 1 ] || exit 0

needed_of() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

needed=$(needed_of "$lib")
# The library needs the C library; without it in the list, the list was not read.
if ! printf '%s\n' "$needed" | grep -q '^libc\.so\.'; then
    echo "cannot read the needed libraries of $lib:" >&2
    readelf -d "$lib" >&2 || true
    exit 1
fi
runtime=$(printf '%s\n' "$needed" | grep -E '^(libstdc\+\+|libgcc_s)\.so' || true)
if [ -n "$runtime" ]; then
    echo "$lib needs the shared C++ runtime:" >&2
    echo "$runtime" >&2
    exit 1
fi
echo "$lib needs no shared C++ runtime"

if [ "${1:-}" = "--static-command" ]; then
    command=$2
    type=$(readelf -h "$command" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
    if [ "$type" != DYN ]; then
        echo "$command is not a position-independent executable (ELF type '$type'):" >&2
        readelf -h "$command" >&2 || true
        exit 1
    fi
    if readelf -l "$command" | grep -q 'INTERP'; then
        echo "$command has a program interpreter, so the dynamic loader runs it:" >&2
        readelf -l "$command" | grep -A1 INTERP >&2
        exit 1
    fi
    needed=$(needed_of "$command")
    if [ -n "$needed" ]; then
        echo "$command needs shared libraries:" >&2
        echo "$needed" >&2
        exit 1
    fi
    echo "$command is a static PIE that loads nothing"
fi
