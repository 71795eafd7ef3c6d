# Sourced by the scripts that make a release file: the build each of them
# packs. They set root (the source tree) and define say and die first.
# shellcheck shell=bash
# shellcheck disable=SC2154  # root is set by the script that sources this

# configure_release_build DIR [CMAKE ARGS...]: configures DIR as a Release
# build without the tests, with the arguments given, unless it has been
# configured already (its cache is then checked by the caller).
configure_release_build() {
    local dir=$1
    shift
    [ -f "$dir/CMakeCache.txt" ] && return 0
    say "configuring $dir"
    cmake -G Ninja -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSJPP_BUILD_TESTS=OFF "$@" >/dev/null
}

# build_release_targets DIR WHAT: builds the library and the command in DIR,
# quietly; when that fails, again with the build's output shown, then stops.
build_release_targets() {
    local dir=$1 what=$2
    say "building $what in $dir"
    cmake --build "$dir" --target sjpp sjpp_host >/dev/null || {
        cmake --build "$dir" --target sjpp sjpp_host
        die "the build failed"
    }
}
