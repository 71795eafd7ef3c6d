#!/usr/bin/env bash
# Builds every release file of sjpp into DIR (default release/):
#
#   scripts/release.sh [DIR]
#
#   sjpp_VERSION_ARCH.deb, libsjpp1_VERSION_ARCH.deb, libsjpp-dev_VERSION_ARCH.deb
#                                      (scripts/package_debian.sh)
#   sjpp-VERSION-linux-ARCH.tar.gz     (scripts/package_linux.sh)
#   sjpp-VERSION-win64.zip             (scripts/package_windows.sh)
#   SHA256SUMS
#
# Each is built in a Release build directory of its own (build-deb/,
# build-linux/, build-win/), and the tools they need are installed when
# missing (as root; otherwise their names are printed). The paths of the
# files written are the last lines printed.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
out_dir=${1:-$root/release}

# All at once, so that a fresh machine asks once for everything.
ensure_release_tools
mkdir -p "$out_dir"
out_dir=$(realpath "$out_dir")

files=()
while IFS= read -r f; do files+=("$f"); done < <("$root/scripts/package_debian.sh" "$out_dir" | tail -n 3)
files+=("$("$root/scripts/package_linux.sh" "$out_dir" | tail -n 1)")
files+=("$("$root/scripts/package_windows.sh" "$out_dir" | tail -n 1)")
for f in "${files[@]}"; do
    [ -f "$f" ] || { echo "release.sh: $f was not written" >&2; exit 1; }
done
(cd "$out_dir" && sha256sum -- "${files[@]##*/}" >SHA256SUMS)
files+=("$out_dir/SHA256SUMS")
printf '%s\n' "${files[@]}"
