#!/usr/bin/env bash
# Builds the Linux release archive OUTPUT-DIR/sjpp-VERSION-linux-ARCH.tar.gz
# (default dist/):
#
#   scripts/package_linux.sh [OUTPUT-DIR]
#
# A Release build is made in build-linux/ (or $SJPP_LINUX_BUILD; a directory
# not yet configured is configured with the default prefix, so that the
# library goes to lib/), installed stripped into a staging tree with the
# prefix /opt/sjpp-VERSION-linux-ARCH (the paths the manual page names) and
# packed as one directory, sjpp-VERSION-linux-ARCH/:
#
#   bin/sjpp                          the command (a static PIE)
#   lib/libsjpp.so.VERSION, .so.1, .so
#   lib/pkgconfig/sjpp.pc  lib/cmake/sjpp/   (found from where they lie)
#   include/sjpp.h  share/man/man1/sjpp.1
#   README.md  LICENSE
#
# README.md (scripts/linux/README.md.in) names the newest glibc symbol
# version the library needs. Entries are sorted, owned by root and dated
# SOURCE_DATE_EPOCH (else the last commit). The last line printed is the
# archive's path.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
# shellcheck source=scripts/release_build.sh
. "$root/scripts/release_build.sh"
out_dir=${1:-$root/dist}
build=${SJPP_LINUX_BUILD:-$root/build-linux}

say() { printf 'package_linux.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

ensure_debian_package_tools

configure_release_build "$build"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[ "$libdir" = lib ] || die "$build installs the library into $libdir, not lib"
build_release_targets "$build" "the library and the command"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
major=${version%%.*}
machine=$(uname -m)
name=sjpp-$version-linux-$machine

stage=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-linux.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage/destdir cmake --install "$build" --prefix "/opt/$name" --strip >/dev/null
mv "$stage/destdir/opt/$name" "$stage/$name"
top=$stage/$name
for f in bin/sjpp "lib/libsjpp.so.$version" include/sjpp.h lib/pkgconfig/sjpp.pc share/man/man1/sjpp.1; do
    [ -f "$top/$f" ] || die "the install put no $f in place"
done
# The licence stands at the top, beside README.md.
mv "$top/share/doc/sjpp/LICENSE" "$top/LICENSE"
rmdir "$top/share/doc/sjpp" "$top/share/doc"

glibc_floor=$(objdump -T "$top/lib/libsjpp.so.$version" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' |
    sort -uV | tail -n 1)
[ -n "$glibc_floor" ] || die "the library names no glibc version"
sed -e "s/@VERSION@/$version/g" -e "s/@MAJOR@/$major/g" -e "s/@GLIBC_FLOOR@/$glibc_floor/g" \
    "$root/scripts/linux/README.md.in" >"$top/README.md"

find "$top" -type d -exec chmod 0755 {} +
find "$top" -type f -exec chmod 0644 {} +
chmod 0755 "$top/bin/sjpp"

mkdir -p "$out_dir"
archive=$(realpath "$out_dir")/$name.tar.gz
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -cf - "$name" |
    gzip -9n >"$archive.tmp"
mv "$archive.tmp" "$archive"
say "wrote $archive"
echo "$archive"
