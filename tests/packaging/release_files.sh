#!/usr/bin/env bash
# Runs scripts/release.sh twice into two directories, with its build
# directories in the temporary directory: each gets exactly the release
# files and a SHA256SUMS that checks, and the second run's files are the
# first one's, byte for byte (the same builds packed again give the same
# packages and archives). What is in each file is for debian_packages.sh,
# linux_archive.sh and tests/windows/release_zip.sh.
#
#   release_files.sh VERSION
#
# Skipped (exit status 77) where mingw-w64, which the Windows archive is
# built with, is not installed: the tests install nothing.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail
export LC_ALL=C
[ $# -eq 1 ] || { echo "usage: $0 VERSION" >&2; exit 2; }
version=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/packaging/checks.sh
. "$here/checks.sh"
command -v x86_64-w64-mingw32-g++-win32 >/dev/null ||
    { echo "skipped: mingw-w64 is not installed (scripts/release.sh would install it)"; exit 77; }
scratch_dir release
export SJPP_DEB_BUILD=$tmp/build-deb SJPP_LINUX_BUILD=$tmp/build-linux SJPP_WIN_BUILD=$tmp/build-win

arch=$(dpkg --print-architecture)
printf '%s\n' SHA256SUMS "libsjpp-dev_${version}_$arch.deb" "libsjpp1_${version}_$arch.deb" \
    "sjpp-$version-linux-$(uname -m).tar.gz" "sjpp-$version-win64.zip" "sjpp_${version}_$arch.deb" |
    sort >"$tmp/expected-files.txt"
for run in first second; do
    echo "== scripts/release.sh, $run run"
    if "$root/scripts/release.sh" "$tmp/$run" >"$tmp/$run.log" 2>&1; then
        pass "release.sh ($run run)"
    else
        fail "release.sh failed ($run run):"
        tail -n 30 "$tmp/$run.log" >&2
        continue
    fi
    (cd "$tmp/$run" && find . -mindepth 1 -printf '%P\n' | sort) >"$tmp/$run-files.txt"
    same_bytes "the release files ($run run)" "$tmp/expected-files.txt" "$tmp/$run-files.txt"
    # The last lines printed are the files' paths.
    tail -n 6 "$tmp/$run.log" | sed 's|.*/||' | sort >"$tmp/$run-printed.txt"
    same_bytes "release.sh prints the files' paths ($run run)" "$tmp/expected-files.txt" "$tmp/$run-printed.txt"
    (cd "$tmp/$run" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS checks ($run run)" ||
        fail "SHA256SUMS does not check ($run run)"
done
same_bytes "a second run gives the same bytes" "$tmp/first/SHA256SUMS" "$tmp/second/SHA256SUMS"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the release files failed" >&2
    exit 1
fi
echo "all checks of the release files passed"
