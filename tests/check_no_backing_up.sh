#!/bin/sh
# The scanner's rule table needs no backing up, so that flex's table walk
# keeps no record of the last accepting state at every byte: flex's own
# report on the rules says so.
#   check_no_backing_up.sh FLEX SCANNER.l
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && "$1" -b -o /dev/null "$2")
if [ "$(cat "$dir/lex.backup")" != "No backing up." ]; then
    echo "$2: rules that need backing up (flex -b):" >&2
    cat "$dir/lex.backup" >&2
    exit 1
fi
echo "$2: no rule needs backing up"
