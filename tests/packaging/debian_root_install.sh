#!/usr/bin/env bash
# Installs the Debian packages for real, with apt-get, in a throw-away Debian
# root made by debootstrap in the temporary directory (the machine's own
# release, minbase), and checks what a user of that system gets: the
# packages installed, the library in the dynamic linker's cache through the
# trigger (nobody runs ldconfig), a program linked with -lsjpp and no run
# path starting and working, the command working; then apt-get remove takes
# every file away and the library out of the cache again.
#
#   debian_root_install.sh VERSION README
#
# The install is README's own line, with apt-get told not to ask.
#
# Skipped (exit status 77, with the reason) where the machine does not allow
# it: not root, no debootstrap, no chroot, or no Debian mirror reachable
# (SJPP_DEBIAN_MIRROR names another one than deb.debian.org). Nothing is
# mounted in the root, so removing the temporary directory removes all.
# SJPP_KEEP_TEMP=1 keeps it.
# "A && pass || fail" is meant: pass only prints and never fails.
# shellcheck disable=SC2015
set -euo pipefail
export LC_ALL=C
[ $# -eq 2 ] || { echo "usage: $0 VERSION README" >&2; exit 2; }
version=$1 readme=$2
major=${version%%.*}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/packaging/checks.sh
. "$here/checks.sh"
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing into a Debian root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v chroot >/dev/null || skip "chroot is not installed"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "no VERSION_CODENAME in /etc/os-release: not a Debian release debootstrap knows"
mirror=${SJPP_DEBIAN_MIRROR:-http://deb.debian.org/debian}

scratch_dir debian-root
unset LD_LIBRARY_PATH CMAKE_PREFIX_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR CPATH LIBRARY_PATH
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
target=$tmp/root

echo "== debootstrap $suite into $target"
if ! timeout 600 debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$tmp/debootstrap.log" 2>&1; then
    tail -n 5 "$tmp/debootstrap.log"
    skip "debootstrap of $suite from $mirror failed (no network or mirror?)"
fi
chroot "$target" /bin/true 2>/dev/null || skip "chroot into the new root is not allowed here"
in_root() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C "$@"; }

if ! SJPP_DEB_BUILD=$tmp/build "$root/scripts/package_debian.sh" "$tmp/dist" >"$tmp/package.log" 2>&1; then
    cat "$tmp/package.log" >&2
    echo "FAIL: scripts/package_debian.sh" >&2
    exit 1
fi
for pkg in sjpp libsjpp1 libsjpp-dev; do
    cp "$tmp/dist/${pkg}_${version}_$arch.deb" "$target/tmp/"
done
# README's install line names the three packages of this version.
install_line=$(sed -n '/^## Quick start$/,/^## /s/^    sudo apt-get install \(\.\/sjpp_.*\)$/\1/p' "$readme" | head -n 1)
read -r -a debs <<<"$install_line"
expected_debs=("./sjpp_${version}_$arch.deb" "./libsjpp1_${version}_$arch.deb" "./libsjpp-dev_${version}_$arch.deb")
[ "${debs[*]}" = "${expected_debs[*]}" ] && pass "README's quick start installs ${debs[*]}" ||
    fail "README's quick start installs '${debs[*]}', not ${expected_debs[*]}"

# A program linked with -lsjpp against the unpacked packages, with no run
# path: in the root it finds the library only where the system looks.
dpkg -x "$tmp/dist/libsjpp1_${version}_$arch.deb" "$tmp/tree"
dpkg -x "$tmp/dist/libsjpp-dev_${version}_$arch.deb" "$tmp/tree"
cc -std=c99 -Wall -Werror -I"$tmp/tree/usr/include" -o "$target/tmp/consumer" "$packaging_dir/consumer/main.c" \
    -L"$tmp/tree/$lib" -lsjpp
cp -R "$packaging_dir/example" "$target/tmp/example"

echo "== apt-get install ${debs[*]}"
if in_root sh -c 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o Dpkg::Use-Pty=0 "$@" </dev/null' sh "${debs[@]}" >"$tmp/install.log" 2>&1; then
    pass "apt-get installed the three packages"
else
    fail "apt-get install failed:"
    cat "$tmp/install.log" >&2
fi
for pkg in sjpp libsjpp1 libsjpp-dev; do
    # shellcheck disable=SC2016  # dpkg-query's fields
    status=$(in_root dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed $version" ] && pass "$pkg $version installed" || fail "$pkg: status '$status'"
done
grep -q '^Processing triggers for libc-bin' "$tmp/install.log" && pass "the ldconfig trigger ran" ||
    fail "no ldconfig trigger ran during the install"
cached=$(in_root ldconfig -p | sed -n "s/^[[:space:]]*libsjpp\.so\.$major (.*) => //p")
[ -n "$cached" ] && [ "$(in_root realpath "$cached")" = "/$lib/libsjpp.so.$version" ] &&
    pass "the dynamic linker's cache has libsjpp.so.$major => $cached" ||
    fail "libsjpp.so.$major is not in the root's linker cache: '$cached'"

run_in_root() {
    local name=$1
    shift
    local rc=0
    in_root sh -c 'cd /tmp/example && "$@" -Iinc -DLANG_JA -DCOUNT=3 main.c >/tmp/result.out 2>/tmp/stderr.txt' sh "$@" || rc=$?
    [ "$rc" -eq 0 ] || fail "$name in the root: result $rc"
    [ -s "$target/tmp/stderr.txt" ] && { fail "$name in the root: messages:"; cat "$target/tmp/stderr.txt" >&2; }
    same_bytes "$name in the root: example output" "$packaging_dir/example/expected.out" "$target/tmp/result.out"
}
run_in_root "a program linked with -lsjpp" /tmp/consumer
run_in_root "/usr/bin/sjpp" sjpp
printf 'sjpp %s\n' "$version" >"$tmp/expected-version.txt"
in_root sjpp --version >"$tmp/version.txt" 2>&1 || true
same_bytes "sjpp --version in the root" "$tmp/expected-version.txt" "$tmp/version.txt"
[ -f "$target/usr/share/man/man1/sjpp.1.gz" ] &&
    pass "the manual page is installed" || fail "no manual page in the root"

echo "== apt-get remove"
if in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o Dpkg::Use-Pty=0 sjpp libsjpp-dev libsjpp1 </dev/null' \
    >"$tmp/remove.log" 2>&1; then
    pass "apt-get removed the three packages"
else
    fail "apt-get remove failed:"
    cat "$tmp/remove.log" >&2
fi
left=$(cd "$target" && find usr -name '*sjpp*' | sort | tr '\n' ' ')
[ -z "$left" ] && pass "no file of the packages is left" || fail "left after the removal: $left"
grep -q libsjpp <<<"$(in_root ldconfig -p)" && fail "libsjpp is still in the linker cache" ||
    pass "the library left the linker cache"
rc=0
in_root /tmp/consumer >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 127 ] && pass "the program linked with -lsjpp no longer starts" ||
    fail "the program linked with -lsjpp gave $rc after the removal, expected 127"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the installed packages failed" >&2
    exit 1
fi
echo "all checks of the packages installed in a Debian root passed"
