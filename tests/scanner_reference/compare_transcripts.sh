#!/bin/sh
# The transcripts of every short string of byte classes (scanner_transcript.cpp)
# from the scanner written as code and from the flex reference are the same.
# On a difference it shows the first differing line's scans from both.
#   compare_transcripts.sh CODE REFERENCE
set -eu
code=$1 reference=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$code" >"$tmp/code"
"$reference" >"$tmp/reference"
lines=$(wc -l <"$tmp/code")
[ "$lines" -gt 3000 ] || { echo "only $lines lines in the transcript" >&2; exit 1; }
if cmp -s "$tmp/code" "$tmp/reference"; then
    echo "$lines lines of digests, the same from both scanners"
    exit 0
fi
line=$(diff "$tmp/code" "$tmp/reference" | sed -n 's/^< \([0-9]*\) .*/\1/p' | head -n 1)
echo "transcripts differ first on line $line; the code's scans, then the reference's:" >&2
"$code" --show "$line" >"$tmp/code-line"
"$reference" --show "$line" >"$tmp/reference-line"
diff "$tmp/code-line" "$tmp/reference-line" | head -n 40 >&2
exit 1
