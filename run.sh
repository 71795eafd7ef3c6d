#!/usr/bin/env bash
# Builds sjpp and runs it: ./run.sh [ARGS] passes ARGS to the sjpp host;
# with no ARGS it preprocesses the bundled example.
set -euo pipefail
SJPP_ROOT=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/ensure_tools.sh
. "$SJPP_ROOT/scripts/ensure_tools.sh"

ensure_build_tools
ensure_build "$SJPP_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

host="$SJPP_ROOT/build/host/sjpp"
if [ $# -eq 0 ]; then
    cd "$SJPP_ROOT/examples"
    exec "$host" -Iinclude -DLANG_JA main.c
fi
exec "$host" "$@"
