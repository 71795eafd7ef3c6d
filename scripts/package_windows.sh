#!/usr/bin/env bash
# Builds the Windows release archive dist/sjpp-<version>-win64.zip:
#
#   scripts/package_windows.sh [OUTPUT-DIR]
#
# sjpp.dll and sjpp.exe are cross-built with mingw-w64 in build-win/ (or
# $SJPP_WIN_BUILD) with the toolchain file cmake/mingw-w64-x86_64.cmake (a
# directory not yet configured is configured as a Release build), installed
# stripped into a staging tree and joined by what linkers other than mingw's
# need: sjpp.def and the import library sjpp.lib. The archive holds one directory, sjpp-<version>-win64/:
#
#   bin/sjpp.exe  bin/sjpp.dll      the command and the library, side by side
#   include/sjpp.h
#   lib/libsjpp.dll.a               import library for mingw-w64 (-lsjpp)
#   lib/sjpp.lib  lib/sjpp.def      import library and exports for MSVC-style linkers
#   lib/cmake/sjpp/  lib/pkgconfig/sjpp.pc
#   README.md  LICENSE
#
# The archive's entries are sorted and dated SOURCE_DATE_EPOCH (else the
# last commit), so the same tree gives the same bytes. The last line printed
# is the archive's path.
set -euo pipefail
# Tool output (objdump) is read below: no translations.
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
# shellcheck source=scripts/release_build.sh
. "$root/scripts/release_build.sh"
# shellcheck source=scripts/pe_tools.sh
. "$root/scripts/pe_tools.sh"
out_dir=${1:-$root/dist}
build=${SJPP_WIN_BUILD:-$root/build-win}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32

say() { printf 'package_windows.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

ensure_windows_build_tools
[ -f "$toolchain" ] || die "no toolchain file $toolchain"

configure_release_build "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
configured_toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$(realpath -m "$configured_toolchain")" = "$(realpath "$toolchain")" ] ||
    die "$build is not configured with $toolchain"
build_release_targets "$build" "sjpp.dll and sjpp.exe"

stage=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
# strip writes the time it ran into a PE file's header, or SOURCE_DATE_EPOCH.
SOURCE_DATE_EPOCH=$epoch cmake --install "$build" --prefix "$stage/tree" --strip >/dev/null
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$stage/tree/lib/cmake/sjpp/sjppConfigVersion.cmake")
[ -n "$version" ] || die "no version in the installed package files"
name=sjpp-$version-win64
mv "$stage/tree" "$stage/$name"
top=$stage/$name
for f in bin/sjpp.dll bin/sjpp.exe include/sjpp.h lib/libsjpp.dll.a; do
    [ -f "$top/$f" ] || die "the install put no $f in place"
done

# The export table must hold cpp_main alone, as the .def file says.
exports=$(pe_exports "$top/bin/sjpp.dll")
[ "$exports" = cpp_main ] || die "sjpp.dll exports '$exports', not cpp_main alone"
printf 'LIBRARY sjpp.dll\r\nEXPORTS\r\n    cpp_main\r\n' >"$top/lib/sjpp.def"
# Run in lib/, so that the members of the library are named after sjpp.lib
# and not after the staging directory.
(cd "$top/lib" && "$triplet-dlltool" -m i386:x86-64 -d sjpp.def -D sjpp.dll -l sjpp.lib)

cp "$root/README.md" "$top/README.md"
cp "$root/LICENSE" "$top/LICENSE"

mkdir -p "$out_dir"
zip_path=$(realpath "$out_dir")/$name.zip
python3 - "$stage" "$name" "$zip_path" "$epoch" <<'EOF'
import os, sys, time, zipfile
stage, name, zip_path, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
date = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
paths = []
for directory, _, files in os.walk(os.path.join(stage, name)):
    paths += [os.path.join(directory, f) for f in files]
tmp_path = zip_path + ".tmp"
with zipfile.ZipFile(tmp_path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for path in sorted(paths):
        entry = zipfile.ZipInfo(os.path.relpath(path, stage).replace(os.sep, "/"), date)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # Unix, so that the modes below are read
        executable = path.endswith((".exe", ".dll"))
        entry.external_attr = (0o100755 if executable else 0o100644) << 16
        with open(path, "rb") as f:
            archive.writestr(entry, f.read())
os.replace(tmp_path, zip_path)
EOF
say "wrote $zip_path"
echo "$zip_path"
