#!/usr/bin/env python3
"""Small source trees whose matches meet the end of a frame (an included
file, or the terminator pushed back after an #include line), each run
through the command, the reference and the one-byte reference and compared
whole: output, messages and exit status byte for byte. Each row also names
a piece of the command's output that shows it took the path the row is
for. The last line is "N passed, N failed".

    frame_end_trees.py --command SJPP --reference REF --single-byte ONE
"""
import argparse
import os
import shutil
import sys
import tempfile

from compare_scanners import Tree, run_and_compare

MIB = 1 << 20


def tree(files, shows, args=("-DN=1", "main.c"), long_token=False):
    t = Tree()
    t.files = {name: data for name, data in files.items()}
    t.args = list(args)
    t.long_token = long_token
    t.shows = shows
    return t


def include_chain(length, deepest):
    """main.c includes c1.h, c1.h c2.h and so on, each #include line the last
    bytes of its file: it is ended by the line feed pushed back below it,
    whose frame, read up, stays on the stack under the next one."""
    files = {"main.c": b'#include "c1.h"\nX N\n'}
    for k in range(1, length):
        files[f"c{k}.h"] = f'#include "c{k + 1}.h"'.encode()
    files[f"c{length}.h"] = deepest
    return files


def block_ending_in_identifier(size, fill=b"x = y + 1;\n"):
    text = fill * (size // len(fill))
    text += b"z" * (size - len(text))
    return text[:size - 5] + b" tail"


TREES = {
    # The start-of-line flag decides whether a '"' reads one more byte: at
    # a verbatim line's start it does (i.h is left before the quote's
    # action: the marker comes first), after x it does not.
    "quote at a verbatim line's start": tree(
        {"main.c": b'#include "i.h"\nN\n', "i.h": b'"""\nx\n"'}, b'x\r\n#line 3 "main.c""\r\nN'),
    "quote after a verbatim line's text": tree(
        {"main.c": b'#include "i.h"\nN\n', "i.h": b'"""\nx"'}, b'x"#line 3 "main.c"\r\nN'),
    # Two-byte matches spanning into the pushed terminator.
    "a/ before a pushed /*": tree(
        {"main.c": b'#include "i.h"/* c */ N\nN\n', "i.h": b"a/"},
        b'a#line 2 "main.c"//* c */ N\r\n1 /* N */'),
    "/* abc * before a pushed //": tree(
        {"main.c": b'#include "i.h"// c N\nN\n', "i.h": b"/* abc *"},
        b'/* abc #line 2 "main.c"*// c 1 /* N */\r\n1 /* N */'),
    # A directive left open at the file's end is ended by the terminator.
    "open directive ended by a pushed //": tree(
        {"main.c": b'#include "i.h"// c\nZ\n', "i.h": b"#define Z 3"}, b'// c\r\n3 /* Z */'),
    "continuation before the pushed line feed": tree(
        {"main.c": b'#include "i.h"\nY\nY N\n', "i.h": b"#define Y 1 \\"}, b'\r\n\r\n1 Y /* Y */ 1 /* N */'),
    # Runs that reach the file's end: the marker comes after them.
    "verbatim text as the last bytes": tree(
        {"main.c": b'#include "i.h"\nN\n"""\nN\n', "i.h": b'"""\nab'}, b'ab#line 3 "main.c"\r\nN\r\n'),
    "line comment as the last bytes": tree(
        {"main.c": b'#include "i.h"\nN\n', "i.h": b"// ab"}, b'// ab#line 3 "main.c"\r\n1 /* N */'),
    # Three quotes and blanks read into the pushed //, which ends them: the
    # match backs up to one quote, and the rest, the // with it, is scanned
    # again as strings.
    "back up across the frame's end": tree(
        {"main.c": b'#include "i.h" // c N\nN\n', "i.h": b'a"""  '},
        b'a#line 2 "main.c"' b'"""  // c N\r\n1 /* N */'),
    # Chains of unterminated #include lines near a full stack: the deepest
    # frame's // is not pushed back once the stack is full, and the comment
    # after it is scanned as text.
    **{f"include chain of {n}": tree(include_chain(n, b"#define X 1 // X N\nX\n"), b"// X N\r\n1 /* X */")
       for n in (1020, 1021)},
    "include chain of 1022": tree(include_chain(1022, b"#define X 1 // X N\nX\n"), b'"\r\n 1 /* X */ 1 /* N */'),
    "include chain of 1023": tree(include_chain(1023, b"#define X 1 // X N\nX\n"),
                                  b"Include nesting too deep: c1023.h"),
    # A match of 1 MiB that crosses the end of the file into the pushed
    # line feed: three quotes and blanks open a verbatim block.
    "1 MiB of blanks across the frame's end": tree(
        {"main.c": b'#include "i.h"\nN\n"""\nN\n', "i.h": b'"""' + b" " * MIB},
        b'#line 3 "main.c"' b'"""  ', long_token=True),
    "1 MiB identifier across the frame's end": tree(
        {"main.c": b'#include "i.h"\nN\n', "i.h": b"q" * MIB}, b'#line 3 "main.c"qqq', long_token=True),
}
# Ordinary text, literals and comments well past the piece the command
# emits at once, defined names among them (one after a digit, one whose
# value holds a line feed), as it is and inside a skipped region, where
# only line feeds are kept.
MIXED = (b'a = N + b; /* N c */ s = "N \\" x"; c = \'\\\'\'; // N\n'
         b"L K N_2 x1N $N _N 0N N '\\\\' \"\" / N\n") * 3000
TREES["ordinary text past an emitted piece"] = tree(
    {"main.c": MIXED + b"N\n"}, b"$N _N 01 /* N */ 1 /* N */", args=("-DN=1", "-DL=x\ny", "main.c"))
TREES["ordinary text past an emitted piece, skipped"] = tree(
    {"main.c": b"#if 0\n" + MIXED + b"#endif\nN\n"}, b"\r\n\r\n1 /* N */", args=("-DN=1", "-DL=x\ny", "main.c"))
# Files of whole blocks and about them, ending in an identifier: the last
# reads near the end of a file's bytes.
for k in (1, 2, 4, 8):
    for size in (4096 * k - 1, 4096 * k, 4096 * k + 1):
        TREES[f"main.c of {size} bytes ending in an identifier"] = tree(
            {"main.c": block_ending_in_identifier(size)}, b" tail")
        TREES[f"i.h of {size} bytes ending in an identifier"] = tree(
            {"main.c": b'#include "i.h"\nN\n', "i.h": block_ending_in_identifier(size)},
            b'#line 3 "main.c"tail\r\n1 /* N */')
        TREES[f"Shift_JIS i.h of {size} bytes ending in an identifier"] = tree(
            {"main.c": b'#include "i.h"\nN\n', "i.h": block_ending_in_identifier(size, b"\x88\x9f\x82\xa0 x;\r\n")},
            b'#line 3 "main.c"tail\r\n1 /* N */')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--command", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--single-byte", required=True)
    options = parser.parse_args()
    commands = [("command", os.path.abspath(options.command)), ("reference", os.path.abspath(options.reference)),
                ("one-byte reference", os.path.abspath(options.single_byte))]
    failed = 0
    scratch = tempfile.mkdtemp(prefix="sjpp-frame-ends-")
    try:
        for number, (name, t) in enumerate(TREES.items()):
            # One byte a refill takes time quadratic in a long match.
            these = [(label, command) for label, command in commands
                     if not (label == "one-byte reference" and t.long_token)]
            base, problems = run_and_compare(these, t, scratch, str(number))
            output = (base["standard output"] or b"") + (base["standard error"] or b"")
            if t.shows not in output:
                problems.append(f"the output does not show {t.shows!r}: {output[-300:]!r}")
            if problems:
                failed += 1
                print(f"{name}:")
                for line in problems:
                    print("  " + line)
    finally:
        shutil.rmtree(scratch)
    print(f"{len(TREES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
