#!/bin/sh
# Each PROGRAM, a host that loads the sjpp library, run in an empty directory,
# has the loader open its libraries only at absolute paths: a relative one is
# looked up in the directory the program runs in, so a libc.so.6 placed there
# would be loaded.
#   check_load_paths.sh PROGRAM...
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for program in "$@"; do
    case $program in /*) ;; *) program=$PWD/$program ;; esac
    # With no arguments a host's cpp_main runs no job; only the loading counts.
    tried=$(cd "$dir" && LD_DEBUG=libs "$program" 2>&1 >/dev/null | sed -n 's/.*trying file=//p')
    # The library is found through the run path, so there is always a try.
    [ -n "$tried" ] || { echo "$program: the loader named no file it tried" >&2; exit 1; }
    if printf '%s\n' "$tried" | grep -v '^/' >"$dir/relative"; then
        echo "$program: the loader tried paths relative to the current directory:" >&2
        cat "$dir/relative" >&2
        exit 1
    fi
    echo "$program: every library path tried is absolute"
done
