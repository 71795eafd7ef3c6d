#!/usr/bin/env python3
"""Times two sjpp commands against each other on every input shape of the
bench, as a change is judged: the two run alternately, A B A B ..., after
the warm-up rounds, every output to /dev/null, and for each shape the
medians of A and B and the median of the per-round ratios B/A are printed
(below 1: B is faster). Before anything is timed, both must give the same
standard output, standard error and exit status on every input (for the
2,000 small files, on the first 200 of them).

Usage: compare.py --tools DIR --inputs DIR [--runs N] [--file-runs N] [--warmup N] OLD NEW
(bench/run.sh compare OLD NEW generates the inputs first and calls it.)
"""

import argparse
import os
import statistics
import subprocess
import sys

SHAPES = ["c.c", "ident.c", "headers.c", "sjis.txt", "dict.txt", "scale_1.c", "scale_2.c", "names_10.c",
          "names_10000.c", "long_ident.c", "long_blanks.c", "lines.c"]


def run(argv):
    """(stdout, stderr, status) of one run."""
    out = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True)
    return out.stdout, out.stderr, out.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tools", required=True, help="directory of spawn_each")
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--file-runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("old")
    ap.add_argument("new")
    args = ap.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from measure import Command, alternate

    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    files_list = os.path.join(args.inputs, "files", "list.txt")
    small = [p.strip() for p in open(files_list) if p.strip()]
    for path in [os.path.join(args.inputs, s) for s in SHAPES] + small[:200]:
        if run([old, path]) != run([new, path]):
            raise SystemExit("the two give different bytes on %s" % path)
    print("identical stdout, stderr and status on every shape and on 200 small files", flush=True)

    scratch = os.path.join(args.inputs, "..")
    print("%-16s %10s %10s %8s %13s" % ("input", "old", "new", "new/old", "(range)"))
    rows = [(s, [old, os.path.join(args.inputs, s)], [new, os.path.join(args.inputs, s)], args.runs, 1.0, "s")
            for s in SHAPES]
    spawn_each = os.path.join(args.tools, "spawn_each")
    rows.append(("8 KB files", [spawn_each, files_list, old, "{}"], [spawn_each, files_list, new, "{}"],
                 args.file_runs, 1000.0 / len(small), "ms/file"))
    for name, a_argv, b_argv, runs, scale, unit in rows:
        self_timed = unit != "s"
        a, b = Command("old", a_argv, self_timed), Command("new", b_argv, self_timed)
        ta, tb = alternate(a, b, runs, args.warmup, scratch)
        ratios = [y / x for x, y in zip(ta, tb)]
        print("%-16s %10.4f %10.4f %8.3f  (%.3f-%.3f) %s" % (
            name, statistics.median(ta) * scale, statistics.median(tb) * scale, statistics.median(ratios),
            min(ratios), max(ratios), unit), flush=True)


if __name__ == "__main__":
    sys.exit(main())
