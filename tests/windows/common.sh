# shellcheck shell=bash
# Sourced by the Windows tests (run.sh, release_zip.sh): running Windows
# programs under wine.
#
#   wine_start DIR    the locale ja_JP.UTF-8 (generated when missing), a wine
#                     prefix DIR/wineprefix and one wineserver for the run
#   wine_stop         ends that wineserver (none else); for the caller's EXIT trap
#   run_wine EXE ...  runs a Windows program under wine
#
# Wine takes the ANSI code page of the process (932) from the locale, so wine
# runs with LC_ALL=$wine_locale; the caller's other tools keep their locale.

wine=/usr/lib/wine/wine64
wine_locale=ja_JP.UTF-8
wine_started_prefix=

# Whether the locale ja_JP.UTF-8 can be used (with LOCPATH, if set).
wine_locale_ready() {
    [ "$(LC_ALL=$wine_locale locale charmap 2>/dev/null)" = UTF-8 ]
}

# Generates ja_JP.UTF-8 when it is missing: for the whole system as root,
# else in DIR/locale, which LOCPATH then points to.
wine_ensure_locale() {
    local dir=$1
    wine_locale_ready && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "generating the locale $wine_locale" >&2
        localedef -f UTF-8 -i ja_JP "$wine_locale" || true
    else
        mkdir -p "$dir/locale"
        localedef -f UTF-8 -i ja_JP "$dir/locale/$wine_locale" || true
        export LOCPATH=$dir/locale
    fi
    wine_locale_ready || { echo "no locale $wine_locale, which wine needs for code page 932" >&2; return 1; }
}

# Sets up wine for the programs run after it: wine_start DIR
wine_start() {
    local dir=$1
    [ -x "$wine" ] || { echo "$wine not found (Debian package wine64)" >&2; return 1; }
    wine_ensure_locale "$dir" || return 1
    export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    mkdir -p "$WINEPREFIX"
    # One server for the whole run, so each program does not start its own;
    # a server left over from an interrupted run is ended first.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine_started_prefix=$WINEPREFIX
    LC_ALL=$wine_locale wineserver -p
    # Creates or updates the prefix; what it prints would end up in the first
    # program's output.
    LC_ALL=$wine_locale wineboot -i >/dev/null 2>&1 || true
}

wine_stop() {
    if [ -n "$wine_started_prefix" ]; then
        WINEPREFIX=$wine_started_prefix wineserver -k 2>/dev/null || true
    fi
}

run_wine() { LC_ALL=$wine_locale "$wine" "$@"; }
