# Sourced by every script that builds or tests sjpp: makes sure the Debian
# packages a step needs are there, installing them with apt-get when running
# as root. Each ensure_* function covers everything its step needs, so a
# script calls the one for its own work and also runs on its own.

# Packages whose files say whether they are installed.
sjpp_missing_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    echo "${missing[@]:-}"
}

sjpp_apt_updated=
ensure_packages() {
    local missing
    missing=$(sjpp_missing_packages "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "sjpp needs these Debian packages: $missing" >&2
        echo "install them with: sudo apt-get install $missing" >&2
        return 1
    fi
    if [ -z "$sjpp_apt_updated" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
        sjpp_apt_updated=1
    fi
    echo "installing: $missing" >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing </dev/null >/dev/null
}

# What building and running the Linux library and host takes.
ensure_build_tools() {
    ensure_packages cmake ninja-build g++
}

# What the test suites take on top of that (flex generates the reference
# scanner the tests compare with; make builds the example project; cmake
# only recommends it).
ensure_test_tools() {
    ensure_build_tools
    ensure_packages flex libfl-dev googletest libgtest-dev python3 util-linux binutils pkgconf groff-base valgrind make
    ensure_debian_package_test_tools
}

# The Debian packages and the Linux archive: dpkg-dev for dpkg-shlibdeps,
# dpkg-parsechangelog and dpkg-architecture, file and binutils to find and
# strip the binaries.
ensure_debian_package_tools() {
    ensure_build_tools
    ensure_packages dpkg-dev file binutils
}

# What checking those takes on top: lintian, and debootstrap for the
# throw-away Debian root the packages are installed into for real.
ensure_debian_package_test_tools() {
    ensure_debian_package_tools
    ensure_packages lintian debootstrap pkgconf make
}

# The fuzz target is built with clang's libFuzzer and sanitizers, and
# compares with the reference scanner.
ensure_fuzz_tools() {
    ensure_build_tools
    ensure_packages flex libfl-dev clang libclang-rt-14-dev
}

# The Windows DLL and command, cross-built with mingw-w64, and the release
# archive made from them (with python3's zipfile).
ensure_windows_build_tools() {
    ensure_build_tools
    ensure_packages g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 python3
}

# Every release file (scripts/release.sh): the Debian packages, the Linux
# archive and the Windows one.
ensure_release_tools() {
    ensure_debian_package_tools
    ensure_windows_build_tools
}

# What the Windows tests take on top of that: wine with the Japanese locale
# and the hosts the release archive is tried with (mingw-w64 with pkg-config,
# and an MSVC-style link with clang and lld).
ensure_windows_tools() {
    ensure_windows_build_tools
    ensure_packages wine wine64 locales pkgconf clang lld
}

# Configures and builds one build directory of the source tree SJPP_ROOT:
# ensure_build DIR [CMAKE ARGS...]. It configures when the directory has no
# build yet or when a -DNAME=VALUE among the arguments is not what its cache
# holds (./test.sh asks for the tests in a tree ./run.sh built without them).
ensure_build() {
    local dir=$1 arg configure=0
    shift
    [ -f "$dir/build.ninja" ] || configure=1
    for arg in "$@"; do
        case $arg in
        -D*=*)
            arg=${arg#-D}
            grep -qxF -e "${arg%%=*}:BOOL=${arg#*=}" -e "${arg%%=*}:STRING=${arg#*=}" \
                -e "${arg%%=*}:UNINITIALIZED=${arg#*=}" "$dir/CMakeCache.txt" 2>/dev/null || configure=1
            ;;
        esac
    done
    if [ "$configure" = 1 ]; then
        cmake -S "$SJPP_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    fi
    cmake --build "$dir"
}
