#!/usr/bin/env bash
# Builds the Debian packages of sjpp into OUTPUT-DIR (default dist/):
#
#   scripts/package_debian.sh [OUTPUT-DIR]
#
#   libsjpp1_VERSION_ARCH.deb     libsjpp.so.1 and its real file, in the
#                                 multiarch library directory
#   libsjpp-dev_VERSION_ARCH.deb  sjpp.h, the libsjpp.so link, sjpp.pc and
#                                 the CMake package
#   sjpp_VERSION_ARCH.deb         /usr/bin/sjpp and its manual page
#
# A Release build with the prefix /usr is made in build-deb/ (or
# $SJPP_DEB_BUILD; a directory not yet configured is configured), each
# install component (Library, Development, Command) is installed into a
# staging tree of its own, stripped as dh_strip would, and given its
# copyright file (the licence in Debian's machine-readable format), its
# changelog and control files. Depends comes from dpkg-shlibdeps; the
# library registers itself with the dynamic linker's cache through a dpkg
# trigger, without maintainer scripts. Files are dated SOURCE_DATE_EPOCH
# (else the last commit). The last lines printed are the packages' paths.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$root/scripts/ensure_tools.sh"
# shellcheck source=scripts/release_build.sh
. "$root/scripts/release_build.sh"
out_dir=${1:-$root/dist}
build=${SJPP_DEB_BUILD:-$root/build-deb}
maintainer='sjpp authors <sjpp@example.org>'

say() { printf 'package_debian.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

ensure_debian_package_tools

configure_release_build "$build" -DCMAKE_INSTALL_PREFIX=/usr
grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt" ||
    die "$build is not configured with the prefix /usr"
build_release_targets "$build" "the library and the command"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
major=${version%%.*}
changelog_version=$(dpkg-parsechangelog -l "$root/scripts/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
    die "scripts/debian/changelog is for $changelog_version, the project is $version: add an entry"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[ "$libdir" = "lib/$multiarch" ] || die "$build installs the library into /usr/$libdir, not /usr/lib/$multiarch"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}

work=$(mktemp -d "${TMPDIR:-/tmp}/sjpp-debian.XXXXXX")
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps reads debian/control and the trees below debian/.
mkdir -p "$work/debian"
printf 'Source: sjpp\n\nPackage: libsjpp1\nArchitecture: any\n\nPackage: libsjpp-dev\nArchitecture: any\n\nPackage: sjpp\nArchitecture: any\n' \
    >"$work/debian/control"

# The licence in Debian's machine-readable form: the project's LICENSE, its
# copyright line in the header and its text as the Expat licence.
copyright_file() {
    local holder
    holder=$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")
    [ -n "$holder" ] || die "no copyright line in LICENSE"
    printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
    printf 'Upstream-Name: sjpp\n\nFiles: *\nCopyright: %s\nLicense: Expat\n' "$holder"
    sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /'
}

# The tree of one package: its component installed below debian/PACKAGE.
#   stage PACKAGE COMPONENT
stage() {
    local dir=$work/debian/$1
    DESTDIR=$dir cmake --install "$build" --component "$2" --strip >/dev/null
    # The licence goes in as the copyright file instead.
    rm -f "$dir/usr/share/doc/sjpp/LICENSE"
    rmdir "$dir/usr/share/doc/sjpp" 2>/dev/null || true
    mkdir -p "$dir/usr/share/doc/$1" "$dir/DEBIAN"
    copyright_file >"$dir/usr/share/doc/$1/copyright"
    # A native package's changelog is changelog.gz.
    gzip -9n <"$root/scripts/debian/changelog" >"$dir/usr/share/doc/$1/changelog.gz"
}

# What dh_strip and dh_fixperms would do: no symbol table, no .comment or
# .note section, a shared library not executable, the manual page gzipped,
# every file owned by root (dpkg-deb --root-owner-group) and mode 0644 or
# 0755.
#   finish PACKAGE
finish() {
    local dir=$work/debian/$1 f
    while IFS= read -r -d '' f; do
        case $(file -b "$f") in
        ELF*shared\ object*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f" ;;
        ELF*) strip --remove-section=.comment --remove-section=.note "$f" ;;
        esac
    done < <(find "$dir" -path "$dir/DEBIAN" -prune -o -type f -print0)
    if [ -d "$dir/usr/share/man" ]; then
        find "$dir/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
    fi
    find "$dir" -type d -exec chmod 0755 {} +
    find "$dir" -type f -exec chmod 0644 {} +
    [ -d "$dir/usr/bin" ] && find "$dir/usr/bin" -type f -exec chmod 0755 {} +
    find "$dir" -exec touch -h -d "@$epoch" {} +
}

# Installed-Size as dpkg-gencontrol counts it: each file's (and link's) size
# in KiB, rounded up, and 1 for every directory, the top one included.
installed_size() {
    find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %s\n' |
        awk '$1 == "f" || $1 == "l" { total += int(($2 + 1023) / 1024); next } { total += 1 } END { print total + 0 }'
}

# What the package's ELF files need, as a Depends value (empty for none).
shared_library_depends() {
    local dir=$work/debian/$1 f elf=()
    while IFS= read -r -d '' f; do
        case $(file -b "$f") in ELF*) elf+=("$f") ;; esac
    done < <(find "$dir" -path "$dir/DEBIAN" -prune -o -type f -print0)
    [ ${#elf[@]} -gt 0 ] || return 0
    (cd "$work" && dpkg-shlibdeps -O -p"$1" "${elf[@]}" 2>"$work/shlibdeps-$1.log") |
        sed -n "s/^$1:Depends=//p"
}

# Writes DEBIAN/control and DEBIAN/md5sums and builds the package.
#   build_package PACKAGE SECTION DEPENDS MULTI_ARCH SYNOPSIS <DESCRIPTION
build_package() {
    local pkg=$1 section=$2 depends=$3 multi_arch=$4 synopsis=$5 dir=$work/debian/$1
    {
        printf 'Package: %s\nSource: sjpp\nVersion: %s\nArchitecture: %s\n' "$pkg" "$version" "$arch"
        printf 'Maintainer: %s\nInstalled-Size: %s\n' "$maintainer" "$(installed_size "$dir")"
        [ -n "$depends" ] && printf 'Depends: %s\n' "$depends"
        printf 'Section: %s\nPriority: optional\n' "$section"
        [ -n "$multi_arch" ] && printf 'Multi-Arch: %s\n' "$multi_arch"
        printf 'Description: %s\n' "$synopsis"
        sed 's/^$/./; s/^/ /'
    } >"$dir/DEBIAN/control"
    (cd "$dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0r md5sum) \
        >"$dir/DEBIAN/md5sums"
    chmod 0644 "$dir"/DEBIAN/*
    touch -d "@$epoch" "$dir/DEBIAN" "$dir"/DEBIAN/*
    SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$dir" \
        "$out_path/${pkg}_${version}_$arch.deb" >/dev/null
    say "wrote $out_path/${pkg}_${version}_$arch.deb"
}

mkdir -p "$out_dir"
out_path=$(realpath "$out_dir")

stage libsjpp1 Library
stage libsjpp-dev Development
stage sjpp Command
for f in "usr/lib/$multiarch/libsjpp.so.$version" "usr/lib/$multiarch/libsjpp.so.$major"; do
    [ -e "$work/debian/libsjpp1/$f" ] || die "the Library component put no /$f in place"
done
[ -f "$work/debian/libsjpp-dev/usr/include/sjpp.h" ] || die "the Development component put no sjpp.h in place"
[ -f "$work/debian/sjpp/usr/bin/sjpp" ] || die "the Command component put no /usr/bin/sjpp in place"
mkdir -p "$work/debian/sjpp/usr/share/lintian/overrides"
cp "$root/scripts/debian/sjpp.lintian-overrides" "$work/debian/sjpp/usr/share/lintian/overrides/sjpp"
for pkg in libsjpp1 libsjpp-dev sjpp; do
    finish "$pkg"
done

# The library: the trigger has dpkg run ldconfig once at the end of a run
# that installed or removed it; shlibs and symbols tell dpkg-shlibdeps of
# other packages what to depend on.
lib1=$work/debian/libsjpp1/DEBIAN
printf 'activate-noawait ldconfig\n' >"$lib1/triggers"
printf 'libsjpp %s libsjpp1 (>= %s)\n' "$major" "$version" >"$lib1/shlibs"
printf 'libsjpp.so.%s libsjpp1 #MINVER#\n* Build-Depends-Package: libsjpp-dev\n cpp_main@Base 1.0.0\n' "$major" >"$lib1/symbols"

summary='preprocessor for Shift_JIS C-style source text'
about="sjpp preprocesses C-style source text written in Shift_JIS: it carries
out #include, #define, #undef and the conditionals #if, #ifdef and the like,
replaces every defined name by its value followed by a comment naming it,
and marks with #line where each included file begins and ends. Its output is
Shift_JIS again, with CR LF line ends."

build_package libsjpp1 libs "$(shared_library_depends libsjpp1)" same "$summary (library)" <<EOF
$about

This package holds the shared library, whose one function,
cpp_main(argc, argv), a program calls as it would call a command's main.
EOF
build_package libsjpp-dev libdevel "libsjpp1 (= $version)" same "$summary (development files)" <<EOF
$about

This package holds what a program that calls the library is built with: the
header sjpp.h, the libsjpp.so link, the pkg-config file sjpp.pc and the
CMake package (find_package(sjpp), target sjpp::sjpp).
EOF
build_package sjpp devel "$(shared_library_depends sjpp)" foreign "$summary" <<EOF
$about

This package holds the sjpp command, which has the library linked in (it
loads no shared library) and writes dependency files for make and ninja.
EOF

for pkg in libsjpp1 libsjpp-dev sjpp; do
    echo "$out_path/${pkg}_${version}_$arch.deb"
done
