#!/bin/sh
# The library and the command each hold exactly one scanner, the one written
# as code (src/scanner/direct_scanner.cpp): nothing of flex's generated
# scanners, neither its machinery nor the tests' reference (flex names under
# its prefix).
#   check_one_scanner.sh FILE...
set -eu
for file in "$@"; do
    symbols=$(nm -C "$file")
    direct=$(printf '%s\n' "$symbols" | grep -c ' scan_input()$' || true)
    flex=$(printf '%s\n' "$symbols" | grep -cE ' (yy_create_buffer|yy_switch_to_buffer|yylex|yy_accept|yy_nxt|yy_ec)$|reference_yy' || true)
    if [ "$direct" != 1 ] || [ "$flex" != 0 ]; then
        echo "$file: $direct scanner(s) written as code, $flex symbol(s) of a flex scanner" >&2
        exit 1
    fi
    echo "$file: one scanner, written as code"
done
