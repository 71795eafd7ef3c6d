#!/usr/bin/env python3
"""Runs two sjpp commands over a generated corpus of small source trees and
compares their standard output, standard error, exit status and output file
byte for byte.

    compare_scanners.py --command SJPP --reference REF [--single-byte ONE]
        [--trees N] [--seed S] [--only I] [--keep DIR] [--jobs J]

SJPP is the command; REF the same objects with the reference scanner
(scanner.l in flex's interactive tables, which read no byte past a decided
match) in place of the one written as code. ONE, if given, is the reference
reading one byte at a time; it runs on every fourth tree that holds no long
token.
Each tree is made from the seed and its number alone, so --only I with the
same seed makes tree I again, and --keep DIR writes it there to look at
(DIR/tree-I, with args.txt). The trees hold nested includes (quoted, and
angle ones found through -I), every start condition, verbatim blocks,
directives and literals cut off by the end of a file, CR LF and lone CR,
0x1A and zero bytes, Shift_JIS pairs (second bytes 0x5C among them), tokens
longer than the scanner's first buffer, conditionals, #define and #undef,
__FILE__ and __LINE__. Every tree is written into a temporary directory,
which is removed afterwards. The last line is "N passed, N failed".
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

HEADERS = ["a.h", "b.h", "sub/c.h", "inc/d.h", "inc/e.h"]
# How each header is named in an #include line: quoted relative to the
# including file's folder or found through -Iinc / -Isub.
INCLUDE_FORMS = {
    "a.h": ['"a.h"'],
    "b.h": ['"b.h"'],
    "sub/c.h": ['"sub/c.h"', '<c.h>', '"c.h"'],
    "inc/d.h": ['<d.h>', '"d.h"', '"inc/d.h"'],
    "inc/e.h": ['<e.h>', '"e.h"'],
}
NAMES = ["N", "M", "A", "AB", "ABC", "Q", "x", "_y", "$z", "ab", "Nx", "FOO_1"]
LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))


class Tree:
    """One generated tree: its files (bytes) and the command's arguments."""

    def __init__(self):
        self.files = {}
        self.args = []
        self.includes = {}  # #include lines written in each file, at most two
        self.long_token = False  # one-byte reads take time quadratic in a token's length


def sjis_pair(rng):
    r = rng.random()
    if r < 0.25:
        return bytes([rng.choice(LEADS), 0x5C])  # a second byte that is a backslash
    if r < 0.35:
        return rng.choice([b"\x95\x5C", b"\x83\x5C", b"\x88\x9F", b"\x82\xA0", b"\xFB\xFC"])
    if r < 0.45:
        return bytes([rng.choice(LEADS), rng.choice([0x22, 0x27, 0x2A, 0x2F, 0x0A, 0x23])])  # not a pair
    if r < 0.55:
        return bytes([rng.choice([0xB1, 0xA1, 0xDF, 0x80, 0xA0, 0xFD, 0xFE, 0xFF])])
    return bytes([rng.choice(LEADS), rng.choice(TRAILS)])


def identifier(rng):
    r = rng.random()
    if r < 0.6:
        return rng.choice(NAMES).encode()
    if r < 0.7:
        return rng.choice([b"__FILE__", b"__LINE__", b"__FILE", b"__LINE__x", b"x__LINE__"])
    if r < 0.8:
        return rng.choice(NAMES).encode() + sjis_pair(rng)
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"
    return rng.choice("abcxyzN_$").encode() + "".join(rng.choice(letters) for _ in range(rng.randint(0, 12))).encode()


def line_end(rng):
    r = rng.random()
    if r < 0.7:
        return b"\n"
    if r < 0.9:
        return b"\r\n"
    if r < 0.96:
        return b"\r"
    return b"\r\r\n"


def literal_body(rng, quote):
    parts = []
    for _ in range(rng.randint(0, 6)):
        r = rng.random()
        if r < 0.3:
            parts.append(identifier(rng))
        elif r < 0.45:
            parts.append(rng.choice([b"\\\\", b"\\" + quote, b"\\n", b"\\", b"/*", b"//", b"#", b"*/", b"*", b"/"]))
        elif r < 0.52:
            parts.append(b"#")  # the input hook stops before each '#': a buffer end in every condition
        elif r < 0.65:
            parts.append(sjis_pair(rng))
        elif r < 0.7:
            parts.append(b"\"" if quote == b"'" else b"'")
        else:
            parts.append(rng.choice([b" ", b"\t", b"1", b";", b"+"]))
    return b"".join(parts)


def token(rng):
    r = rng.random()
    if r < 0.3:
        return identifier(rng)
    if r < 0.42:
        return rng.choice([b" ", b"  ", b"\t", b" \t "])
    if r < 0.52:
        return rng.choice([b";", b",", b"(", b")", b"+", b"=", b"{", b"}", b"0", b"12", b"0x1F", b"<", b">", b"!"])
    if r < 0.58:
        quote = rng.choice([b"\"", b"'"])
        body = literal_body(rng, quote)
        return quote + body + (quote if rng.random() < 0.85 else b"")
    if r < 0.63:
        return b"/*" + literal_body(rng, b"*") + (line_end(rng) + literal_body(rng, b"*") if rng.random() < 0.3 else b"") + b"*/"
    if r < 0.66:
        return b"//" + literal_body(rng, b"/") + line_end(rng)
    if r < 0.74:
        return sjis_pair(rng)
    if r < 0.78:
        return rng.choice([b"/", b"*", b"\\", b"#", b"\"\"", b"\"\"\"x", b"''", b"*/", b"/ /"])
    if r < 0.81:
        # What ends right before a '#', which the input hook never reads past.
        return rng.choice([b"\"s\"", b"'c'", b"/**/", b"N", b"__LINE__", b"__FILE__", b"\"\"", b"\"\"\"", b"\"\"\" ",
                           b"x", b"/", b"\"\\\\\"", b"\x88\x9F", b"\x88", b" "]) + b"#"
    if r < 0.83:
        return rng.choice([b"\x1a", b"\0", b"\x01", b"\x7f", b"\x0c", b"\x0b"])
    return rng.choice([b"a", b"b", b"=", b" "])


def text_line(rng):
    return b"".join(token(rng) for _ in range(rng.randint(0, 10))) + line_end(rng)


def directive_line(rng, tree, me):
    blank = rng.choice([b"", b"", b" ", b"\t", b"  "])
    r = rng.random()
    later = [h for h in HEADERS if HEADERS.index(h) > (HEADERS.index(me) if me in HEADERS else -1)]
    if r < 0.25 and later and tree.includes.get(me, 0) < 2:
        tree.includes[me] = tree.includes.get(me, 0) + 1
        target = rng.choice(later)
        name = rng.choice(INCLUDE_FORMS[target]).encode()
        if rng.random() < 0.03:
            name = rng.choice([b'"missing.h"', b"<missing.h>", b"missing.h", b'"missing.h', b"<missing.h"])
        body = b"include" + rng.choice([b" ", b"\t", b"  "]) + name
    elif r < 0.5:
        value = b"".join(token(rng) for _ in range(rng.randint(0, 4))).replace(b"\n", b"").replace(b"\r", b"")
        body = b"define " + rng.choice(NAMES).encode() + rng.choice([b" ", b"\t"]) + value
    elif r < 0.6:
        body = b"undef " + rng.choice(NAMES).encode()
    elif r < 0.7:
        body = rng.choice([b"pragma once", b"pragma x \x88\x9F", b"x N", b"", b"line 5", b"error N", b"1"])
    else:
        return None  # conditionals are placed around blocks
    terminator = rng.random()
    if terminator < 0.75:
        end = line_end(rng)
    elif terminator < 0.85:
        end = b" /* c " + identifier(rng) + b" */ " + identifier(rng) + line_end(rng)
    elif terminator < 0.93:
        end = b" // c N" + line_end(rng)
    else:
        end = b" \\" + line_end(rng) + identifier(rng) + line_end(rng)
    return b"#" + blank + body + end


def verbatim_block(rng):
    opening = b"\"\"\"" + rng.choice([b"", b" ", b" \t", b"  "]) + b"\n"
    lines = []
    for _ in range(rng.randint(0, 4)):
        lines.append(rng.choice([b"", b" "]) + b"".join(
            rng.choice([identifier(rng), b"\"", b"\"\"", b" \"\"\"", b"#define N 9", b"/*", b"//", b"'", b" ",
                        sjis_pair(rng), b"\\"])
            for _ in range(rng.randint(0, 5))) + rng.choice([b"\n", b"\r\n"]))
    closing = b"\"\"\"" + b"".join(token(rng) for _ in range(rng.randint(0, 3))) + line_end(rng)
    return opening + b"".join(lines) + closing


def long_token(rng):
    size = rng.randint(16385, 70000)
    r = rng.random()
    if r < 0.3:
        return b"x" * size + rng.choice([b"", b"\n", b" N\n"])
    if r < 0.5:
        return b"\"\"\"" + b" \t" * (size // 2) + b"\n v\n\"\"\"\n"
    if r < 0.65:
        return b"/* " + b"c" * size + b" */ N\n"
    if r < 0.8:
        return b"#define L " + b"y" * size + b"\nL\n"
    return b"\"" + b"s\x95\x5C" * (size // 3) + b"\"\n"


def block(rng, tree, me, level=0):
    """Lines of a file: text, directives, verbatim blocks and balanced conditionals."""
    out = []
    for _ in range(rng.randint(1, 8)):
        r = rng.random()
        if r < 0.45:
            out.append(text_line(rng))
        elif r < 0.75:
            line = directive_line(rng, tree, me)
            out.append(line if line is not None else text_line(rng))
        elif r < 0.82:
            out.append(verbatim_block(rng))
        elif r < 0.95 and level < 3:
            condition = rng.choice([b"if N", b"if 0", b"if 1", b"if M", b"ifdef N", b"ifndef A", b"ifdef ABC",
                                    b"if 12", b"if x"])
            out.append(b"#" + condition + line_end(rng))
            out.append(block(rng, tree, me, level + 1))
            if rng.random() < 0.3:
                out.append(b"#elif " + rng.choice([b"1", b"0", b"N", b"AB"]) + line_end(rng))
                out.append(block(rng, tree, me, level + 1))
            if rng.random() < 0.5:
                out.append(b"#else" + line_end(rng))
                out.append(block(rng, tree, me, level + 1))
            out.append(b"#endif" + rng.choice([b"", b" // N", b" /* x */"]) + line_end(rng))
        else:
            out.append(b"__FILE__ __LINE__ N" + line_end(rng))
    return b"".join(out)


# How a file may end: in the middle of each kind of thing, or without a line feed.
ENDINGS = [b"", b"", b"", b"tail", b"tail_N", b"N", b"\"open", b"\"esc\\", b"'c", b"'\\", b"/* open", b"/* a *",
           b"// open", b"#define Z 1", b"#define Z \\", b"#define Z 1 /", b"#undef N", b"#", b"#include",
           b"\"\"\"\n v", b"\"\"\"", b"\"\"", b"\"\"\" \t", b"\r", b"x \x88", b"\x95\x5C", b"__LINE_", b"__FILE__",
           b"a /", b"\"\"\"\nv\n\"\"",
           # and after a match that no byte could lengthen, in each condition
           b"\"s\"", b"\"s\\\\", b"\"s\\\"", b"'c'", b"'\\''", b"'\\\\", b"x;", b"N ", b"/**/", b"/* a */",
           b"/* a\n", b"// c\n", b"\"\"\"\nv\n\"\"\"", b"\"\"\"\nv\n", b"\"\"\"\n", b"\"\"\" \t\n", b"x\n",
           b"#define Z 1\n", b"#define Z 1/*", b"#define Z 1//", b"#define Z 1\\\n", b"\"s;", b"'c;", b"// c;",
           b"/* c;", b"\"\"\"\nv;", b"\x88\x9F;", b"a\x88\x9F"]


def make_tree(seed, index):
    rng = random.Random(f"{seed}:{index}")
    tree = Tree()
    for name in ["main.c"] + HEADERS:
        text = block(rng, tree, name)
        later = HEADERS[HEADERS.index(name) + 1:] if name in HEADERS else HEADERS
        if later and rng.random() < 0.7:
            # An include of a header whose end is a frame's end in the middle of this file.
            lines = text.split(b"\n")
            at = rng.randint(0, len(lines) - 1)
            target = rng.choice(later)
            lines.insert(at, b"#include " + rng.choice(INCLUDE_FORMS[target]).encode() +
                         rng.choice([b"", b" /* N */ N", b" // N", b"\r"]))
            text = b"\n".join(lines)
        if rng.random() < 0.08:
            # A token longer than the scanner's first buffer, at a line's start.
            lines = text.split(b"\n")
            at = rng.randint(0, len(lines) - 1)
            lines[at] = long_token(rng) + lines[at]
            text = b"\n".join(lines)
            tree.long_token = True
        if rng.random() < 0.8:
            text += rng.choice(ENDINGS)
        if rng.random() < 0.1:
            text = text.replace(b"\n", b"\r\n")
        tree.files[name] = text
    args = []
    for name in rng.sample(NAMES[:6], rng.randint(0, 4)):
        args.append("-D" + name + rng.choice(["", "=1", "=2", "=N", "= a b ", "=\x88\x9F"]))
    if rng.random() < 0.2:
        args.append("-U" + rng.choice(NAMES[:6]))
    args += ["-Iinc", "-Isub"]
    if rng.random() < 0.1:
        args.append("-Imissing")
    if rng.random() < 0.15:
        args.append("-oout.txt")
    args.append("main.c")
    tree.args = args
    return tree


def write_tree(tree, directory):
    for name, data in tree.files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def run(command, tree, directory):
    """Runs command on the tree in a fresh copy of it: status, stdout, stderr, out.txt."""
    write_tree(tree, directory)
    args = [a.encode("latin-1") for a in tree.args]
    try:
        done = subprocess.run([command] + args, cwd=directory, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120)
    except subprocess.TimeoutExpired:
        return {"exit status": "timed out after 120 s", "standard output": None, "standard error": None,
                "out.txt": None}
    out_file = os.path.join(directory, "out.txt")
    out = None
    if os.path.exists(out_file):
        with open(out_file, "rb") as f:
            out = f.read()
    return {"exit status": done.returncode, "standard output": done.stdout, "standard error": done.stderr,
            "out.txt": out}


def first_difference(a, b):
    if not isinstance(a, bytes) or not isinstance(b, bytes):
        return f"{a!r} against {b!r}"
    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    start = max(0, at - 40)
    return (f"first difference at byte {at} (lengths {len(a)} and {len(b)}): "
            f"{a[start:at + 40]!r} against {b[start:at + 40]!r}")


def run_and_compare(commands, tree, scratch, name):
    """Runs tree through each (label, command), each in a fresh directory
    below scratch named after name; returns the first command's results and
    a line for every stream or file in which another one differs from it."""
    results = []
    for label, command in commands:
        directory = os.path.join(scratch, f"{name}-{len(results)}")
        os.mkdir(directory)
        try:
            results.append((label, run(command, tree, directory)))
        finally:
            shutil.rmtree(directory)
    problems = []
    base_label, base = results[0]
    for label, other in results[1:]:
        for key in base:
            if base[key] != other[key]:
                problems.append(f"{key}: {base_label} and {label} differ; {first_difference(base[key], other[key])}")
    return base, problems


def compare_tree(options, index, scratch):
    tree = make_tree(options.seed, index)
    commands = [("command", options.command), ("reference", options.reference)]
    if options.single_byte and index % 4 == 0 and not tree.long_token:
        commands.append(("one-byte command", options.single_byte))
    base, problems = run_and_compare(commands, tree, scratch, str(index))
    return index, [f"tree {index} (seed {options.seed}), {line}" for line in problems], base["exit status"]


def keep_trees(options, indices):
    """Writes the trees, with their arguments in args.txt, under --keep."""
    for index in indices:
        tree = make_tree(options.seed, index)
        directory = os.path.join(options.keep, f"tree-{index}")
        os.makedirs(directory, exist_ok=True)
        write_tree(tree, directory)
        with open(os.path.join(directory, "args.txt"), "w", encoding="latin-1") as f:
            f.write(" ".join(tree.args) + "\n")


def compare_all(options, indices):
    """Compares every tree; returns the failed ones and how often each exit status came."""
    failed, statuses = [], {}
    scratch = tempfile.mkdtemp(prefix="sjpp-scanners-")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            for index, problems, status in pool.map(lambda i: compare_tree(options, i, scratch), indices):
                statuses[status] = statuses.get(status, 0) + 1
                if problems:
                    failed.append(index)
                    for line in problems[:4]:
                        print(line)
    finally:
        shutil.rmtree(scratch)
    return failed, statuses


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--command", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--single-byte")
    parser.add_argument("--trees", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", type=int)
    parser.add_argument("--keep")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    options = parser.parse_args()
    for name in ("command", "reference", "single_byte"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))

    indices = [options.only] if options.only is not None else list(range(options.trees))
    if options.keep:
        keep_trees(options, indices)
    failed, statuses = compare_all(options, indices)
    print("exit statuses of the command: " +
          ", ".join(f"{k}: {v} trees" for k, v in sorted(statuses.items(), key=lambda item: str(item[0]))))
    # A corpus where nearly every tree fails early would compare little.
    succeeded = statuses.get(0, 0)
    if len(indices) >= 100 and succeeded < len(indices) // 4:
        print(f"only {succeeded} of {len(indices)} trees were preprocessed without an error")
        failed.append(-1)
    print(f"{len(indices) - len(failed)} passed, {len(failed)} failed")
    if failed and options.only is None:
        print(f"rerun one with --seed {options.seed} --only N (and --keep DIR to look at it)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
