#!/bin/sh
# The shared library exports cpp_main and nothing else of ours or of the C++ library.
set -eu
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$symbols" != "cpp_main" ]; then
    echo "unexpected exported symbols in $lib:" >&2
    echo "$symbols" >&2
    exit 1
fi
echo "only cpp_main is exported"
