#!/usr/bin/env python3
"""Benchmark inputs for sjpp, deterministic for a given seed.

Usage: gen_input.py KIND OUT [--size-mb N] [--seed S] [--names N] [...]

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
  ident     identifier-dense C-like text: assignments, calls, conditions and
            declarations made almost only of identifiers, about 2% "#define NAME
            value" lines (thousands of names), 3% of the operands uses of them
            (about 1.5% of all identifiers outside directives; in the joined
            headers 6.5% are); few numbers, strings and comments, none over more
            than a line.
  files     cuts --from (text without constructs over more than one line, such
            as the ident kind) at line boundaries into --count files of at most
            --size-kb KiB each, written as OUT/NNNN.c with the list of their
            absolute paths in OUT/list.txt.
  headers   the C headers of the Debian packages --packages (every *.h file they
            install under /usr/include, in path order) joined into one file, with
            continued lines spliced and non-ASCII bytes blanked; of the directive
            lines only object-like "#define NAME value" lines stay, and only the
            first definition of each name (or a repetition of it with the same
            value); lines that leave a literal open or hold a '#' outside
            comments and literals go too. A removed line that opens a comment
            leaves that comment, so the comment state of the rest is unchanged.
  dict      EUC-JP dictionaries (--sources, in order) converted to CP932 (Python's
            euc_jp decoder and cp932 encoder, errors replaced) and joined, cut at a
            line boundary at --size-mb MiB; ASCII quotes and a '#' that begins a
            line become backquotes and "/*" becomes "/ *", so that the text holds
            no literal, directive or block comment.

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
    write_lines(out, size, gen)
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
# Identifier-dense C-like text

VOCABULARY = WORDS + (
    "ctx req resp conn sock addr port host path name file line col pos page "
    "block chunk frame packet header footer payload record field column row "
    "queue stack heap pool arena cache hash bucket slot ring cursor iter "
    "parent child owner peer link edge vertex graph tree leaf root branch "
    "timer clock tick epoch deadline retry backoff error status result code "
    "reader writer parser lexer token symbol scope module object handle "
    "config option setting policy rule filter match pattern region zone"
).split()


class IdentText:
    """Lines of C-like code that consist mostly of identifiers; names are defined
    before they are used, each exactly once."""

    def __init__(self, rng, define_share=0.02):
        r = self.rng = rng
        self.define_share = define_share
        self.macros = []

        def combo():
            k = r.randrange(6)
            a, b, c = r.choice(VOCABULARY), r.choice(VOCABULARY), r.choice(VOCABULARY)
            if k == 0:
                return a
            if k == 1:
                return "%s_%s" % (a, b)
            if k == 2:
                return "%s_%s_%s" % (a, b, c)
            if k == 3:
                return "%s%s" % (a, b.capitalize())
            if k == 4:
                return "%s_%s%d" % (a, b, r.randrange(100))
            return "%s%s%s" % (a, b.capitalize(), c.capitalize())

        self.idents = sorted({combo() for _ in range(6000)})
        self.members = sorted({r.choice(VOCABULARY) + r.choice(["", "_count", "_len", "_ptr", "_id", "s"])
                               for _ in range(600)})
        self.funcs = sorted({"%s_%s" % (r.choice(VOCABULARY), r.choice(VOCABULARY)) for _ in range(1500)})
        self.types = ["int", "unsigned", "size_t", "long", "char", "bool"] + sorted(
            {"struct %s" % r.choice(VOCABULARY) for _ in range(60)} |
            {"%s_t" % r.choice(VOCABULARY) for _ in range(60)})

    def ident(self):
        r = self.rng
        name = r.choice(self.idents)
        k = r.randrange(8)
        if k == 0:
            return "%s->%s" % (name, r.choice(self.members))
        if k == 1:
            return "%s.%s" % (name, r.choice(self.members))
        return name

    def operand(self):
        r = self.rng
        k = r.random()
        if k < 0.03:
            return r.choice(self.macros) if self.macros else self.ident()
        if k < 0.06:
            return str(r.randrange(100))
        if k < 0.12:
            return "%s(%s)" % (r.choice(self.funcs), self.ident())
        return self.ident()

    def expression(self, most=4):
        r = self.rng
        parts = [self.operand()]
        for _ in range(r.randrange(most)):
            parts.append(r.choice(OPS + ["&&", "||", "==", "!=", "<", ">"]))
            parts.append(self.operand())
        return " ".join(parts)

    def define(self):
        r = self.rng
        name = "%s_%s_%d" % (r.choice(VOCABULARY).upper(), r.choice(VOCABULARY).upper(), len(self.macros))
        k = r.randrange(20)
        if k < 12:
            value = r.choice(self.idents)
        elif k < 17:
            value = "(%s %s %s)" % (r.choice(self.idents), r.choice(OPS), r.choice(self.idents))
        else:
            value = str(r.randrange(1 << 16))
        self.macros.append(name)
        return "#define %s %s\n" % (name, value)

    def line(self):
        r = self.rng
        if r.random() < self.define_share:
            return self.define()
        indent = "    " * r.randrange(1, 4)
        k = r.randrange(40)
        if k < 14:
            return "%s%s = %s;\n" % (indent, self.ident(), self.expression())
        if k < 21:
            args = ", ".join(self.operand() for _ in range(r.randrange(1, 5)))
            return "%s%s(%s);\n" % (indent, r.choice(self.funcs), args)
        if k < 25:
            return "%s%s *%s = %s;\n" % (indent, r.choice(self.types), r.choice(self.idents), self.operand())
        if k < 29:
            return "%sif (%s) {\n" % (indent, self.expression(3))
        if k < 32:
            return "%s}\n" % indent
        if k < 33:
            return "%s} else {\n" % indent
        if k < 35:
            return "%sreturn %s;\n" % (indent, self.expression(2))
        if k < 36:
            i = r.choice(self.idents)
            return "%sfor (%s = 0; %s < %s; %s++) {\n" % (indent, i, i, self.operand(), i)
        if k < 37:
            return "static %s %s(%s *%s, %s %s)\n{\n" % (
                r.choice(self.types), r.choice(self.funcs), r.choice(self.types), r.choice(self.idents),
                r.choice(self.types), r.choice(self.idents))
        if k < 38:
            return "%s/* %s */\n" % (indent, " ".join(r.choice(VOCABULARY) for _ in range(r.randrange(2, 7))))
        if k < 39:
            return '%s%s("%s", %s);\n' % (indent, r.choice(self.funcs),
                                           " ".join(r.choice(VOCABULARY) for _ in range(r.randrange(1, 4))),
                                           self.ident())
        return "\n"


def write_lines(out, size, gen):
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


def write_files(source, outdir, count, limit):
    """Cuts the text at line boundaries into count files of at most limit bytes."""
    import os
    data = open(source, "rb").read()
    outdir = os.path.abspath(outdir)
    os.makedirs(outdir, exist_ok=True)
    names = []
    pos = 0
    for i in range(count):
        end = pos + limit
        if end >= len(data):
            raise SystemExit("%s is too short for %d files of %d bytes" % (source, count, limit))
        end = data.rindex(b"\n", pos, end) + 1
        name = os.path.join(outdir, "%04d.c" % i)
        with open(name, "wb") as f:
            f.write(data[pos:end])
        names.append(name)
        pos = end
    with open(os.path.join(outdir, "list.txt"), "w") as f:
        f.write("".join(n + "\n" for n in names))


# ---------------------------------------------------------------------------
# Real C text: installed headers

import re

DEFINE = re.compile(rb"\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)(.*)$")
# Names some tool does not let a source define or warns about (gcc predefines
# the __STDC_ ones).
RESERVED = {b"defined", b"__FILE__", b"__LINE__", b"__DATE__", b"__TIME__", b"__STDC__",
            b"__STDC_VERSION__", b"__STDC_HOSTED__", b"__cplusplus", b"__has_include",
            b"__has_include_next", b"__COUNTER__", b"__VA_ARGS__", b"__VA_OPT__"}


def scan_line(line, in_comment):
    """Walks one line from the given comment state. Returns the comment state at
    its end, the line's code with each comment replaced by a blank (literals
    kept), or None when a literal is left open, and the line with every "/*"
    inside a comment written "/ *" (which one tool warns about)."""
    i, n = 0, len(line)
    code = bytearray()
    text = bytearray()
    while i < n:
        if in_comment:
            j = line.find(b"*/", i)
            body = line[i:] if j < 0 else line[i:j + 2]
            text += body.replace(b"/*", b"/ *")
            if j < 0:
                return True, bytes(code), bytes(text)
            i = j + 2
            in_comment = False
            code += b" "
        elif line.startswith(b"/*", i):
            in_comment = True
            text += b"/*"
            i += 2
        elif line.startswith(b"//", i):
            text += line[i:]
            break
        elif line[i] in b"\"'":
            quote = line[i]
            j = i + 1
            while j < n and line[j] != quote:
                j += 2 if line[j] == 0x5C else 1
            if j >= n:
                return False, None, bytes(text) + line[i:]
            code += line[i:j + 1]
            text += line[i:j + 1]
            i = j + 1
        else:
            code.append(line[i])
            text.append(line[i])
            i += 1
    return in_comment, bytes(code), bytes(text)


class HeaderJoiner:
    def __init__(self):
        self.defined = {}  # name -> value of its first definition

    def directive(self, code):
        """The line that stands for a directive line, or None to drop it."""
        m = DEFINE.match(code) if code is not None else None
        if not m or m.group(2).startswith(b"(") or m.group(1) in RESERVED \
                or m.group(1).startswith(b"__STDC_"):
            return None
        name = m.group(1)
        value = re.sub(rb"[ \t]+", b" ", m.group(2)).strip()
        # '#' and '##' do not belong in a plain replacement; a comment opener
        # inside a literal would end a directive line early in a line-based reader.
        if b"#" in value or b"/*" in value or b"//" in value:
            return None
        if self.defined.setdefault(name, value) != value:
            return None  # a redefinition with another value
        return b"#define " + name + (b" " + value if value else b"")

    def join(self, data):
        data = re.sub(rb"[^\t\n\x20-\x7e]", b" ", data)
        data = re.sub(rb"\\[ \t]*\n", b"", data)
        out = []
        in_comment = False
        for line in data.split(b"\n"):
            was_in_comment = in_comment
            in_comment, code, text = scan_line(line, in_comment)
            if was_in_comment:
                if code is None or b"#" in code:
                    # Keep the comment part, drop the rest.
                    text = text[:text.index(b"*/") + 2]
                    in_comment = False
                out.append(text)
                continue
            if not line.lstrip(b" \t").startswith(b"#") and code is not None and b"#" not in code:
                out.append(text)
                continue
            kept = self.directive(code) if line.lstrip(b" \t").startswith(b"#") else None
            if in_comment:
                # The line opens a comment that goes on: keep its opening.
                opener = text[text.rfind(b"/*"):]
                kept = kept + b"\n" + opener if kept else opener
            out.append(kept or b"")
        return b"\n".join(out).rstrip(b"\n") + b"\n"


def header_files(packages):
    import os
    import subprocess
    files = set()
    for pkg in packages:
        listing = subprocess.run(["dpkg-query", "-L", pkg], check=True, capture_output=True, text=True).stdout
        for path in listing.splitlines():
            if path.startswith("/usr/include/") and path.endswith(".h") and os.path.isfile(path) \
                    and not os.path.islink(path):
                files.add(path)
    if not files:
        raise SystemExit("no headers in %s" % " ".join(packages))
    return sorted(files)


def write_headers(out, packages):
    joiner = HeaderJoiner()
    files = header_files(packages)
    for path in files:
        with open(path, "rb") as f:
            out.write(joiner.join(f.read()))
    return len(files)


# ---------------------------------------------------------------------------
# Real Japanese text: dictionaries

def dictionary_text(data):
    text = data.decode("euc_jp", errors="replace")
    text = text.translate({ord("'"): "`", ord('"'): "`", 0: " ", 0x1A: " ", ord("\r"): " "})
    lines = []
    for line in text.split("\n"):
        stripped = line.lstrip(" \t")
        if stripped.startswith("#"):
            line = line[:len(line) - len(stripped)] + "`" + stripped[1:]
        lines.append(line.rstrip("\\"))
    return "\n".join(lines).replace("/*", "/ *").encode("cp932", errors="replace")


def write_dict(out, size, sources):
    written = 0
    for path in sources:
        with open(path, "rb") as f:
            data = dictionary_text(f.read())
        if not data.endswith(b"\n"):
            data += b"\n"
        if written + len(data) > size:
            data = data[:data.rindex(b"\n", 0, size - written) + 1]
        out.write(data)
        written += len(data)
        if written >= size - 4096:
            return written
    raise SystemExit("the dictionaries give only %d bytes, fewer than %d" % (written, size))


# ---------------------------------------------------------------------------

def write_repeated(out, data, size):
    while size > 0:
        piece = data[: min(len(data), size)]
        out.write(piece)
        size -= len(piece)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("kind", choices=["c", "sjis", "names", "longident", "quotes", "huge", "ident",
                                     "files", "headers", "dict"])
    ap.add_argument("out", help="output file")
    ap.add_argument("--size-mb", type=float, help="size in MiB")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--names", type=int, default=10, help="names: how many names are defined")
    ap.add_argument("--repeat", type=int, help="huge: number of copies")
    ap.add_argument("--chunk-out", help="huge: also write one copy here")
    ap.add_argument("--from", dest="source", help="files: the text to cut")
    ap.add_argument("--count", type=int, default=2000, help="files: how many")
    ap.add_argument("--size-kb", type=int, default=8, help="files: most KiB a file")
    ap.add_argument("--packages", nargs="+", default=["libc6-dev", "linux-libc-dev"],
                    help="headers: Debian packages whose headers are joined")
    ap.add_argument("--sources", nargs="+", help="dict: EUC-JP dictionaries, in order")
    args = ap.parse_args()

    defaults = {"c": 16, "sjis": 30, "names": 8, "longident": 10, "quotes": 10, "huge": 16, "ident": 16,
                "files": 0, "headers": 0, "dict": 29.5}
    size = int((args.size_mb if args.size_mb is not None else defaults[args.kind]) * MIB)
    rng = random.Random(args.seed)

    if args.kind == "files":
        if not args.source:
            raise SystemExit("files needs --from")
        write_files(args.source, args.out, args.count, args.size_kb * 1024)
        return 0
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
        elif args.kind == "ident":
            write_lines(out, size, IdentText(rng))
        elif args.kind == "headers":
            print(write_headers(out, args.packages))
        elif args.kind == "dict":
            if not args.sources:
                raise SystemExit("dict needs --sources")
            write_dict(out, size, args.sources)
    return 0


if __name__ == "__main__":
    sys.exit(main())
