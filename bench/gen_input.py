#!/usr/bin/env python3
"""Benchmark inputs for sjpp, deterministic for a given seed.

Usage: gen_input.py KIND OUT [--size-mb N] [--seed S] [--names N]

Kinds:
  c         C-like text: code lines, comments, string and character literals,
            about 3% "#define NAME number" lines and uses of those names.
            Accepted by gcc -E -P, mcpp -P and sjpp alike.
  sjis      Japanese text in Shift_JIS: kanji, hiragana, half-width katakana,
            digits and commas.
  names     C-like text whose header holds 10,000 lines, of which the first
            --names are "#define" lines and the rest "#undef" lines of the
            same length (unknown names, so nothing changes); the body is identical whatever --names is, except for which
            name each use picks, so files for different --names have the same
            size and the same number of lookups.
  longident one identifier of --size-mb MB, then a line feed.
  quotes    three double quotes followed by --size-mb MB of blanks, no line feed.
  huge      --repeat copies of the c text of --size-mb MB (default: enough copies
            to pass 2 GiB); --chunk-out also writes one copy, so that the output
            for the whole file can be checked against the output for one copy.

Sizes are in MiB (2**20 bytes). Every file but "quotes" ends with a line feed.
"""

import argparse
import random
import sys

MIB = 1 << 20

# ---------------------------------------------------------------------------
# C-like text

WORDS = (
    "alpha beta gamma delta count index value total buffer length offset "
    "limit state flag mode entry table node list item key data size base "
    "next prev head tail left right first last start end min max sum"
).split()
TYPES = ["int", "long", "unsigned", "char", "short", "double", "size_t"]
CHARS = ["a", "z", "0", " ", "\\n", "\\t", "\\\\", "\\'", '"']
OPS = ["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"]


class CText:
    """Line generator for C-like text; names are defined before they are used."""

    def __init__(self, rng, define_share=0.03):
        self.rng = rng
        self.define_share = define_share
        self.names = []  # defined so far, in order of definition

    def ident(self):
        r = self.rng
        return "%s_%s%d" % (r.choice(WORDS), r.choice(WORDS)[:3], r.randrange(1000))

    def number(self):
        r = self.rng
        k = r.randrange(4)
        if k == 0:
            return str(r.randrange(10))
        if k == 1:
            return str(r.randrange(100000))
        if k == 2:
            return "0x%X" % r.randrange(1 << 16)
        return "%d.%d" % (r.randrange(1000), r.randrange(100))

    def operand(self):
        r = self.rng
        k = r.random()
        if self.names and k < 0.35:
            return r.choice(self.names)
        if k < 0.75:
            return self.ident()
        return self.number()

    def expression(self):
        r = self.rng
        parts = [self.operand()]
        for _ in range(r.randrange(1, 5)):
            parts.append(r.choice(OPS))
            parts.append(self.operand())
        return " ".join(parts)

    def comment_words(self):
        r = self.rng
        return " ".join(r.choice(WORDS) for _ in range(r.randrange(2, 9)))

    def define(self):
        name = "CFG_%s_%d" % (self.rng.choice(WORDS).upper(), len(self.names))
        line = "#define %s %d\n" % (name, self.rng.randrange(1000000))
        self.names.append(name)
        return line

    def line(self):
        r = self.rng
        if r.random() < self.define_share:
            return self.define()
        k = r.randrange(20)
        indent = "    " * r.randrange(3)
        if k < 8:
            return "%s%s = %s;\n" % (indent, self.ident(), self.expression())
        if k < 10:
            return "%s%s %s = %s; /* %s */\n" % (
                indent, r.choice(TYPES), self.ident(), self.expression(), self.comment_words())
        if k < 12:
            return '%sprintf("%s %%d\\n", %s);\n' % (indent, self.comment_words(), self.expression())
        if k < 13:
            return "%s%s = '%s';\n" % (indent, self.ident(), r.choice(CHARS))
        if k < 15:
            return "%s// %s\n" % (indent, self.comment_words())
        if k < 16:
            return "/*\n * %s\n * %s\n */\n" % (self.comment_words(), self.comment_words())
        if k < 17:
            return "%sif (%s) {\n" % (indent, self.expression())
        if k < 18:
            return "%s}\n" % indent
        if k < 19:
            return "\n"
        return "%sreturn %s;\n" % (indent, self.expression())


def write_c(out, size, rng, define_share=0.03):
    gen = CText(rng, define_share)
    written = 0
    chunk = []
    chunk_len = 0
    while written + chunk_len < size:
        line = gen.line()
        chunk.append(line)
        chunk_len += len(line)
        if chunk_len >= 1 << 16:
            out.write("".join(chunk).encode("ascii"))
            written += chunk_len
            chunk, chunk_len = [], 0
    out.write("".join(chunk).encode("ascii"))
    return gen


# ---------------------------------------------------------------------------
# Japanese text

def sjis_chars(first_lead, last_lead):
    """Every character of code page 932 whose lead byte is in the range."""
    chars = []
    for lead in range(first_lead, last_lead + 1):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            raw = bytes((lead, trail))
            try:
                raw.decode("cp932")
            except UnicodeDecodeError:
                continue
            chars.append(raw)
    return chars


def write_sjis(out, size, rng):
    kanji = sjis_chars(0x88, 0x9F) + sjis_chars(0xE0, 0xEA)
    hiragana = [bytes((0x82, t)) for t in range(0x9F, 0xF2)]
    katakana = [bytes((b,)) for b in range(0xA6, 0xE0)]  # half-width
    digits = [str(d).encode() for d in range(10)]
    wide_digits = [("%c" % (0xFF10 + d)).encode("cp932") for d in range(10)]

    def word():
        k = rng.randrange(10)
        if k < 4:
            return b"".join(rng.choices(kanji, k=rng.randrange(1, 5)))
        if k < 7:
            return b"".join(rng.choices(hiragana, k=rng.randrange(1, 7)))
        if k < 9:
            return b"".join(rng.choices(katakana, k=rng.randrange(2, 9)))
        if k < 10 and rng.random() < 0.5:
            return b"".join(rng.choices(wide_digits, k=rng.randrange(1, 5)))
        return b"".join(rng.choices(digits, k=rng.randrange(1, 7)))

    pool = [word() for _ in range(50000)]
    seps = [b",", b", ", b"\x81\x41", b"\x81\x43", b" "]  # ASCII commas, 、 and ，
    written = 0
    while written < size:
        lines = []
        for _ in range(1000):
            n = rng.randrange(4, 16)
            ws = rng.choices(pool, k=n)
            ss = rng.choices(seps, k=n - 1)
            parts = [ws[0]]
            for s, w in zip(ss, ws[1:]):
                parts.append(s)
                parts.append(w)
            parts.append(b"\x81\x42\n" if rng.random() < 0.7 else b"\n")  # 。
            lines.append(b"".join(parts))
        block = b"".join(lines)
        out.write(block)
        written += len(block)


# ---------------------------------------------------------------------------
# Table size: the same text with few or many defined names

NAME_SLOTS = 10000


def write_names(out, size, rng, defined):
    if not 1 <= defined <= NAME_SLOTS:
        raise SystemExit("--names must be 1..%d" % NAME_SLOTS)
    head = []
    for i in range(NAME_SLOTS):
        line = "#define M%05d %04d\n" % (i, i % 10000)
        if i >= defined:
            line = ("#undef M%05d" % i).ljust(len(line) - 1) + "\n"
        head.append(line)
    data = "".join(head).encode("ascii")
    out.write(data)
    written = len(data)
    # The body draws the same random numbers whatever 'defined' is.
    while written < size:
        lines = []
        for _ in range(1000):
            parts = []
            for _ in range(rng.randrange(3, 9)):
                slot = rng.randrange(NAME_SLOTS)
                if rng.random() < 0.4:
                    parts.append("M%05d" % (slot % defined))
                else:
                    parts.append("v%05d" % slot)
            lines.append("    x = " + " + ".join(parts) + "; /* sum */\n")
        block = "".join(lines).encode("ascii")
        out.write(block)
        written += len(block)


# ---------------------------------------------------------------------------

def write_repeated(out, data, size):
    while size > 0:
        piece = data[: min(len(data), size)]
        out.write(piece)
        size -= len(piece)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kind", choices=["c", "sjis", "names", "longident", "quotes", "huge"])
    ap.add_argument("out", help="output file")
    ap.add_argument("--size-mb", type=float, help="size in MiB")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--names", type=int, default=10, help="names: how many names are defined")
    ap.add_argument("--repeat", type=int, help="huge: number of copies")
    ap.add_argument("--chunk-out", help="huge: also write one copy here")
    args = ap.parse_args()

    defaults = {"c": 16, "sjis": 30, "names": 8, "longident": 10, "quotes": 10, "huge": 16}
    size = int((args.size_mb if args.size_mb is not None else defaults[args.kind]) * MIB)
    rng = random.Random(args.seed)

    with open(args.out, "wb") as out:
        if args.kind == "c":
            write_c(out, size, rng)
        elif args.kind == "sjis":
            write_sjis(out, size, rng)
        elif args.kind == "names":
            write_names(out, size, rng, args.names)
        elif args.kind == "longident":
            write_repeated(out, b"abcdefghijklmnopqrstuvwxyz_0123456789", size - 1)
            out.write(b"\n")
        elif args.kind == "quotes":
            out.write(b'"""')
            write_repeated(out, b" " * MIB, size - 3)
        elif args.kind == "huge":
            import io
            buf = io.BytesIO()
            write_c(buf, size, rng)
            chunk = buf.getvalue()
            repeat = args.repeat or (((9 << 28) // len(chunk)) + 1)  # past 2.25 GiB
            if args.chunk_out:
                with open(args.chunk_out, "wb") as c:
                    c.write(chunk)
            for _ in range(repeat):
                out.write(chunk)
            print(repeat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
