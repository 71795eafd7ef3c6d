#!/bin/sh
# The library and the command each hold exactly one scanner, the one with
# full tables: its tables once (yy_NUL_trans is made for full tables only)
# and nothing of the tests' reference scanner (flex names under its prefix).
#   check_one_scanner.sh FILE...
set -eu
for file in "$@"; do
    symbols=$(nm -C "$file")
    full=$(printf '%s\n' "$symbols" | grep -c ' yy_NUL_trans$' || true)
    reference=$(printf '%s\n' "$symbols" | grep -c 'reference_yy' || true)
    if [ "$full" != 1 ] || [ "$reference" != 0 ]; then
        echo "$file: $full full-table scanner(s), $reference symbol(s) of the reference scanner" >&2
        exit 1
    fi
    echo "$file: one scanner, full tables"
done
