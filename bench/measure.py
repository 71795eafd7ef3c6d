#!/usr/bin/env python3
"""Times sjpp against its peers and against itself, measures peak memory, and
prints the tables with the targets. Called by run.sh, which builds everything
and generates the inputs first.

Usage: measure.py --sjpp HOST --tools DIR --inputs DIR --results DIR
                  [--runs N] [--file-runs N] [--warmup N] [--scan-speed PROGRAM]

Every process runs with standard input from /dev/null. For times, standard
output and standard error of every tool go to /dev/null; for memory, every
tool writes its output into a regular file (sjpp with -o). Wall-clock times
come from the parent around posix_spawn and wait4; peak memory is the
ru_maxrss that wait4 reports to peak_rss, a small C program that starts the
tool (the child and its waited-for children: gcc's cc1 counts for gcc). It is
not taken from this interpreter's own wait4, since a spawned child starts from
the interpreter's peak.

The two commands of a pair run alternately, A B A B ..., after the warm-up
rounds; for each pair the medians of A and of B and the median of the
per-round ratios A/B are reported, and the target is judged on that median
of ratios. Before anything is timed, each command runs once more with its
standard error kept, and must exit with status 0; a peer that does not exit
with 0 on a shape does not accept it and is left out there (tcc -E stops on
the Japanese texts). Each shape's target is judged against its fastest peer
(against mcpp -P -e sjis on the Japanese texts), which the report names.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def spawn(argv, stdout="/dev/null", stderr="/dev/null"):
    """Runs argv; returns (seconds, exit status or -signal, ru_maxrss in KiB)."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        (os.POSIX_SPAWN_OPEN, 2, stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
    ]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    return seconds, code, usage.ru_maxrss


class Command:
    """A command whose time is the wall-clock time of its process, or, when it
    is a loop that times itself (self_timed), the first number it prints."""

    def __init__(self, label, argv, self_timed=False):
        self.label = label
        self.argv = [shutil.which(argv[0]) or argv[0]] + list(argv[1:])
        self.self_timed = self_timed
        self.checked = False
        self.extra = []  # what a self-timed command printed, one list per run

    def check(self, scratch):
        # A loop checks the exit status of every process itself, on every run.
        if self.checked or self.self_timed:
            return
        err = os.path.join(scratch, "check.err")
        _, rc, _ = spawn(self.argv, stderr=err)
        with open(err, errors="replace") as e:
            message = "".join(e.readlines()[:5])
        if rc != 0:
            raise SystemExit("FAILED (exit status %d): %s\n%s" % (rc, " ".join(self.argv), message))
        # sjpp has nothing to say on any input here: the Japanese texts are
        # Shift_JIS, so no warning that one looks like UTF-8 either.
        if self.label == "sjpp" and message:
            raise SystemExit("FAILED (messages): %s\n%s" % (" ".join(self.argv), message))
        self.checked = True

    def run(self):
        if not self.self_timed:
            seconds, rc, _ = spawn(self.argv)
            if rc != 0:
                raise SystemExit("FAILED (exit status %d): %s" % (rc, " ".join(self.argv)))
            return seconds
        out = subprocess.run(self.argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        if out.returncode != 0:
            raise SystemExit("FAILED (exit status %d): %s\n%s" % (out.returncode, " ".join(self.argv),
                                                                    out.stderr[:2000]))
        fields = [float(x) for x in out.stdout.split()]
        self.extra.append(fields)
        return fields[0]


def alternate(a, b, runs, warmup, scratch):
    a.check(scratch)
    b.check(scratch)
    for _ in range(warmup):
        a.run()
        b.run()
    ta, tb = [], []
    for _ in range(runs):
        ta.append(a.run())
        tb.append(b.run())
    return ta, tb


def median(xs):
    return statistics.median(xs)


def verdict(value, op, target):
    ok = value <= target if op == "<=" else value >= target
    return "pass" if ok else "FAIL"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sjpp", required=True)
    ap.add_argument("--tools", required=True, help="directory of spawn_each, lib_each, peak_rss and empty_static")
    ap.add_argument("--inputs", required=True)
    ap.add_argument("--results", required=True)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--file-runs", type=int, default=5)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--scan-speed", help="the program that times the scan alone (bench/scan_speed.cpp)")
    args = ap.parse_args()
    if args.runs < 1 or args.file_runs < 1 or args.warmup < 0:
        raise SystemExit("--runs and --file-runs must be at least 1, --warmup at least 0")

    IN = args.inputs
    os.makedirs(args.results, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="scratch.", dir=args.results)
    sjpp = os.path.abspath(args.sjpp)
    spawn_each = os.path.join(args.tools, "spawn_each")
    lib_each = os.path.join(args.tools, "lib_each")
    peak_rss = os.path.join(args.tools, "peak_rss")
    files_list = os.path.join(IN, "files", "list.txt")
    with open(files_list) as f:
        file_count = sum(1 for line in f if line.strip())

    def path(name):
        return os.path.join(IN, name)

    def size(name):
        return os.path.getsize(path(name))

    def sjpp_cmd(name):
        return Command("sjpp", [sjpp, path(name)])

    # The compilers' drivers take a file whose name does not end in .c for
    # the linker's, so the Japanese texts (.txt) are given to them with -x c.
    def compiler(label, argv):
        def make(name):
            language = [] if name.endswith(".c") else ["-x", "c"]
            return Command(label, argv + language + [path(name)])
        return make

    peers = {
        "gcc": compiler("gcc -E -P", ["gcc", "-E", "-P"]),
        "clang": compiler("clang -E -P", ["clang", "-E", "-P"]),
        "tcc": compiler("tcc -E -P", ["tcc", "-E", "-P"]),
        "mcpp": lambda name: Command("mcpp -P", ["mcpp", "-P", path(name)]),
        "mcpp-sjis": lambda name: Command("mcpp -P -e sjis", ["mcpp", "-P", "-e", "sjis", path(name)]),
    }

    def accepts(command):
        """Whether command exits with status 0 (its messages are not judged)."""
        _, rc, _ = spawn(command.argv)
        return rc == 0
    raw = {"runs": args.runs, "file_runs": args.file_runs, "warmup": args.warmup, "pairs": []}
    rows = []

    def record(case, what, a, b, ta, tb, op, target, unit="s", scale=1.0, bytes_=None):
        ratios = [x / y for x, y in zip(ta, tb)]
        row = dict(case=case, what=what, a=a.label, b=b.label, ma=median(ta) * scale, mb=median(tb) * scale,
                   ratio=median(ratios), ratio_of_medians=median(ta) / median(tb), op=op, target=target,
                   unit=unit, bytes=bytes_, spread=(min(ratios), max(ratios)))
        rows.append(row)
        raw["pairs"].append(dict(case=case, what=what, a=a.argv, b=b.argv, a_times=ta, b_times=tb))
        log("  %-4s %-34s %-16s %9.4f  %-16s %9.4f  ratio %.3f" % (
            case, what, a.label, row["ma"], b.label, row["mb"], row["ratio"]))

    # -- sjpp against its peers on whole files ------------------------------
    log("timing, %d alternating pairs each (%d warm-up)" % (args.runs, args.warmup))
    # case, file, shape, peers, target, the peer judged (None: the fastest)
    c_peers = ["gcc", "clang", "tcc", "mcpp"]
    # gcc -E runs for more than a quarter of an hour on the Japanese texts (30 MB).
    japanese_peers = ["mcpp-sjis", "clang", "tcc"]
    peer_cases = [
        ("a", "c.c", "C-like", c_peers, 0.2, None),
        ("h", "ident.c", "C-like", c_peers, 0.33, None),
        ("i", "headers.c", "C-like", c_peers, 0.5, None),
        ("b", "sjis.txt", "Japanese", japanese_peers, 0.25, "mcpp -P -e sjis"),
        ("j", "dict.txt", "Japanese", japanese_peers, 0.25, "mcpp -P -e sjis"),
    ]
    fastest = {}  # case -> (label of its fastest peer, its median time)
    refused = {}  # case -> labels of the peers that do not accept its file
    missing = [name for _, name, _, _, _, _ in peer_cases if not os.path.exists(path(name))]
    peer_cases = [c for c in peer_cases if c[1] not in missing]
    for name in missing:
        log("  %s is missing: not measured" % name)
    for case, name, shape, tools, target, judged in peer_cases:
        case_rows = []
        for tool in tools:
            a, b = sjpp_cmd(name), peers[tool](name)
            if not accepts(b):
                refused.setdefault(case, []).append(b.label)
                log("  %-4s %-34s %s does not accept it" % (case, name, b.label))
                continue
            ta, tb = alternate(a, b, args.runs, args.warmup, scratch)
            record(case, "%s (%s)" % (name, shape), a, b, ta, tb, None, None, bytes_=size(name))
            case_rows.append(rows[-1])
        quickest = min(case_rows, key=lambda r: r["mb"])
        fastest[case] = (quickest["b"], quickest["mb"])
        for r in case_rows:
            if r["b"] == (judged or quickest["b"]):
                r["op"], r["target"] = "<=", target

    # -- one process per 8 KB file --------------------------------------------
    log("timing %d files one process each, %d alternating pairs each" % (file_count, args.file_runs))
    small = sorted(os.path.getsize(p.strip()) for p in open(files_list) if p.strip())

    def loop(label, argv):
        return Command(label, [spawn_each, files_list] + argv, self_timed=True)

    per_file = 1000.0 / file_count  # loop seconds -> ms a file
    files_what = "%d files of %s-%s bytes" % (file_count, small[0], small[-1])
    s_loop = loop("sjpp", [sjpp, "{}"])
    # The floor: an empty statically linked C program, started the same way.
    empty_static = os.path.join(args.tools, "empty_static")
    # clang -E takes some 15 ms a file, too long for loops of 2,000 files.
    for tool, argv, op, target in [("empty static", [empty_static, "{}"], "<=", 1.2),
                                   ("mcpp -P", ["mcpp", "-P", "{}"], None, None),
                                   ("tcc -E -P", ["tcc", "-E", "-P", "{}"], None, None),
                                   ("gcc -E -P", ["gcc", "-E", "-P", "{}"], None, None)]:
        argv = [shutil.which(argv[0]) or argv[0]] + argv[1:]
        p_loop = loop(tool, argv)
        ta, tb = alternate(s_loop, p_loop, args.file_runs, args.warmup, scratch)
        record("k", files_what, s_loop, p_loop, ta, tb, op, target, unit="ms/file", scale=per_file)
    def loop_times(command):
        command.check(scratch)
        for _ in range(args.warmup):
            command.run()
        return [command.run() for _ in range(args.file_runs)]

    # What a process costs before any work: an empty one, and the command
    # started without a job.
    t_empty = loop_times(loop("empty process", [shutil.which("true"), "{}"]))
    raw["empty_process"] = t_empty
    t_loaded = loop_times(loop("sjpp --version", [sjpp, "--version"]))
    raw["host_loaded"] = t_loaded

    lib = Command("cpp_main calls", [lib_each, files_list], self_timed=True)
    lib.check(scratch)
    for _ in range(args.warmup):
        lib.run()
    lib.extra = []
    for _ in range(args.runs):
        lib.run()
    raw["library"] = lib.extra
    lib_mean = median([e[1] for e in lib.extra]) * 1000
    lib_median = median([e[2] for e in lib.extra]) * 1000
    lib_max = max(e[4] for e in lib.extra) * 1000
    lib_target = 0.027  # ms a call

    # -- 100,000 -U against 100,000 -D arguments -------------------------------
    log("100,000 -U against 100,000 -D arguments, %d alternating pairs" % args.runs)
    tiny = os.path.join(scratch, "tiny.c")
    with open(tiny, "w") as f:
        f.write("int x;\n")
    def options(letter):
        return ["-%sN%06d" % (letter, i) for i in range(100000)]
    a = Command("100,000 -U", [sjpp] + options("U") + [tiny])
    b = Command("100,000 -D", [sjpp] + options("D") + [tiny])
    ta, tb = alternate(a, b, args.runs, args.warmup, scratch)
    option_ratios = [x / y for x, y in zip(ta, tb)]
    option_row = dict(ma=median(ta), mb=median(tb), ratio=median(option_ratios), target=2.0)
    raw["options"] = dict(u_times=ta, d_times=tb)
    log("  m    100,000 -U / 100,000 -D  %9.4f %9.4f  ratio %.3f" % (median(ta), median(tb), option_row["ratio"]))

    # -- the scan alone ----------------------------------------------------------
    scan_rows = []
    if args.scan_speed:
        log("the scan alone against memchr, median of %d runs each" % args.runs)
        names = [n for n in ["c.c", "ident.c", "headers.c", "sjis.txt", "dict.txt"] if n not in missing]
        out = subprocess.run([args.scan_speed, str(args.runs)] + [path(n) for n in names], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True)
        if out.returncode != 0:
            raise SystemExit("FAILED: %s\n%s" % (args.scan_speed, out.stderr))
        for line, name in zip(out.stdout.splitlines(), names):
            _, nbytes, scan, search = line.split()
            scan_rows.append(dict(name=name, bytes=int(nbytes), scan=float(scan), memchr=float(search)))
        raw["scan"] = scan_rows

    # -- sjpp against itself ---------------------------------------------------
    log("scaling, %d alternating pairs each" % args.runs)
    scale_cases = [
        ("c", "scale_2.c / scale_1.c", "scale_2.c", "scale_1.c", 2.1),
        ("d", "names_10000.c / names_10.c", "names_10000.c", "names_10.c", 1.2),
        ("e/g", "long_ident.c / lines.c", "long_ident.c", "lines.c", 2.0),
        ("f/g", "long_blanks.c / lines.c", "long_blanks.c", "lines.c", 2.0),
    ]
    scale_rows = []
    for case, what, x, y, target in scale_cases:
        a, b = sjpp_cmd(x), sjpp_cmd(y)
        a.label, b.label = x, y
        ta, tb = alternate(a, b, args.runs, args.warmup, scratch)
        ratios = [p / q for p, q in zip(ta, tb)]
        scale_rows.append(dict(case=case, what=what, ma=median(ta), mb=median(tb), ratio=median(ratios),
                               ratio_of_medians=median(ta) / median(tb), target=target,
                               a=x, b=y, sa=size(x), sb=size(y)))
        raw["pairs"].append(dict(case=case, what=what, a=a.argv, b=b.argv, a_times=ta, b_times=tb))
        log("  %-4s %-34s %9.4f %9.4f  ratio %.3f" % (case, what, median(ta), median(tb), median(ratios)))

    # -- peak memory, output to a regular file ----------------------------------
    log("peak memory, one run each, output to a regular file")
    out_file = os.path.join(scratch, "output")
    first_file = open(files_list).readline().strip()

    def peak(argv, stdout="/dev/null"):
        argv = [shutil.which(argv[0]) or argv[0]] + argv[1:]
        out = subprocess.run([peak_rss, stdout] + argv, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True)
        if out.returncode != 0:
            raise SystemExit("FAILED: %s %s\n%s" % (peak_rss, " ".join(argv), out.stderr))
        rc, kib = (int(x) for x in out.stdout.split())
        if rc != 0:
            raise SystemExit("FAILED (exit status %d): %s" % (rc, " ".join(argv)))
        if os.path.exists(out_file):
            os.unlink(out_file)
        return kib

    mem_cases = [
        # case, file, peers, whether the input + 16 MiB limit applies
        ("a", "c.c", ["gcc", "mcpp"], True),
        ("h", "ident.c", ["gcc", "mcpp"], True),
        ("i", "headers.c", ["gcc", "mcpp"], True),
        ("b", "sjis.txt", ["mcpp-sjis"], True),
        ("j", "dict.txt", ["mcpp-sjis"], True),
        ("k", first_file, ["gcc", "mcpp"], True),
        ("c", "scale_1.c", [], True),
        ("c", "scale_2.c", [], True),
        ("d", "names_10.c", [], True),
        ("d", "names_10000.c", [], True),
        ("e", "long_ident.c", [], False),
        ("f", "long_blanks.c", [], False),
        ("g", "lines.c", [], True),
    ]
    mem_rows = []
    for case, name, tools, limited in mem_cases:
        if name in missing:
            continue
        p = path(name)
        s = os.path.getsize(p)
        kib = peak([sjpp, "-o" + out_file, p])
        peer_kib = {}
        for tool in tools:
            if tool == "gcc":
                peer_kib["gcc"] = peak(["gcc", "-E", "-P", p, "-o", out_file])
            elif tool == "mcpp":
                peer_kib["mcpp"] = peak(["mcpp", "-P", p, out_file])
            else:
                peer_kib["mcpp"] = peak(["mcpp", "-P", "-e", "sjis", p, out_file])
        mem_rows.append(dict(case=case, name=os.path.basename(name), bytes=s, kib=kib, limited=limited,
                             peers=peer_kib))
        log("  %-3s %-16s sjpp %8.1f MiB" % (case, os.path.basename(name), kib / 1024))
    true_kib = peak(["true"])
    raw["memory"] = mem_rows
    raw["memory_empty_process"] = true_kib
    shutil.rmtree(scratch)

    # -- report ---------------------------------------------------------------
    lines = []
    say = lines.append
    failed = total = 0

    say("Times: median of %d alternating pairs (8 KB files: %d), after %d warm-up round(s); every tool's"
        % (args.runs, args.file_runs, args.warmup))
    say("output and messages to /dev/null. ratio = median of the per-pair ratios sjpp/peer (lower is better).")
    say("")
    def shown(value, unit):
        return "%8.3f s " % value if unit == "s" else "%6.2f ms  " % value

    say("%-5s %-34s %6s %10s  %-16s %10s %6s %11s  %-7s %s" % (
        "case", "input", "MiB", "sjpp", "peer", "peer", "ratio", "(range)", "target", "result"))
    for r in rows:
        if r["target"] is None:
            target, result = "-", "-"
        else:
            target = "%s %g" % (r["op"], r["target"])
            result = verdict(r["ratio"], r["op"], r["target"])
            total += 1
            failed += result == "FAIL"
        say("%-5s %-34s %6s %s  %-16s %s %6.2f %11s  %-7s %s" % (
            r["case"], r["what"], "%6.1f" % (r["bytes"] / MIB) if r["bytes"] else "",
            shown(r["ma"], r["unit"]), r["b"], shown(r["mb"], r["unit"]), r["ratio"],
            "(%.2f-%.2f)" % r["spread"], target, result))
    say("%-5s %-34s %6s %s  empty process (/bin/true), one per file" % (
        "k", files_what, "", shown(median(t_empty) * per_file, "ms")))
    say("%-5s %-34s %6s %s  sjpp --version, one per file: the command started, no job" % (
        "k", files_what, "", shown(median(t_loaded) * per_file, "ms")))
    result = verdict(lib_mean, "<=", lib_target)
    total += 1
    failed += result == "FAIL"
    say("%-5s %-34s %6s %s  cpp_main in one process, -o/dev/null: mean a call (median %.3f ms, longest %.3f ms);"
        " target <= %.3f ms: %s" % ("l", files_what, "", "%6.3f ms  " % lib_mean, lib_median, lib_max, lib_target,
                                   result))
    for name in missing:
        say("%s is missing (its Debian packages are not installed): not measured" % name)
    say("")
    say("The fastest peer of each shape (the targets of a, h and i are judged against it, those of b and j")
    say("against mcpp -P -e sjis):")
    say("")
    for case, name, shape, _, _, _ in peer_cases:
        label, seconds = fastest[case]
        left_out = refused.get(case)
        say("%-5s %-34s %-16s %8.3f s%s" % (case, "%s (%s)" % (name, shape), label, seconds,
                                            "   (does not accept it: %s)" % ", ".join(left_out) if left_out else ""))
    say("")
    if scan_rows:
        say("The scan alone, in one process, input loaded before the clock starts (scan_speed): the rules, the")
        say("reads with their conversion, substitutions, directives and the output held in memory; beside it a")
        say("memchr loop counting the line feeds of the same bytes. Median of %d runs; MB = 10^6 bytes." % args.runs)
        say("")
        say("%-5s %-16s %7s %12s %12s %9s" % ("", "input", "MiB", "scan MB/s", "memchr MB/s", "memchr/scan"))
        for r in scan_rows:
            say("%-5s %-16s %7.1f %12.1f %12.1f %9.1f" % ("", r["name"], r["bytes"] / MIB, r["scan"], r["memchr"],
                                                     r["memchr"] / r["scan"]))
        say("")
    say("Scaling of sjpp: median of %d alternating pairs, ratio = median of the per-pair ratios." % args.runs)
    say("")
    say("%-5s %-28s %9s %9s %7s %7s  %-7s %s" % ("case", "ratio of", "first", "second", "ratio", "", "target",
                                                  "result"))
    for r in scale_rows:
        result = verdict(r["ratio"], "<=", r["target"])
        total += 1
        failed += result == "FAIL"
        say("%-5s %-28s %7.3f s %7.3f s %7.2f %7s  <= %-4.1f %s" % (
            r["case"], r["what"], r["ma"], r["mb"], r["ratio"], "", r["target"], result))
    result = verdict(option_row["ratio"], "<=", option_row["target"])
    total += 1
    failed += result == "FAIL"
    say("%-5s %-28s %7.3f s %7.3f s %7.2f %7s  <= %-4.1f %s" % (
        "m", "100,000 -U / 100,000 -D", option_row["ma"], option_row["mb"], option_row["ratio"], "",
        option_row["target"], result))
    say("")
    say("Peak memory (ru_maxrss), one run each, output to a regular file (sjpp with -o). Target for sjpp:")
    say("at most the input + 16 MiB (these inputs include nothing); not applied to e and f, whose single")
    say("token is 10 MiB. A near-empty process (/bin/true) measures %.1f MiB this way." % (true_kib / 1024))
    say("")
    say("%-5s %-16s %9s %10s %10s  %-7s %10s %10s" % ("case", "input", "MiB", "sjpp MiB", "limit", "result",
                                                     "gcc MiB", "mcpp MiB"))
    for r in mem_rows:
        limit = r["bytes"] / MIB + 16
        if r["limited"]:
            result = verdict(r["kib"] / 1024, "<=", limit)
            total += 1
            failed += result == "FAIL"
            lim = "%10.1f" % limit
        else:
            result, lim = "-", "%10s" % "-"
        say("%-5s %-16s %9.2f %10.1f %s  %-7s %10s %10s" % (
            r["case"], r["name"], r["bytes"] / MIB, r["kib"] / 1024, lim, result,
            "%.1f" % (r["peers"]["gcc"] / 1024) if "gcc" in r["peers"] else "",
            "%.1f" % (r["peers"]["mcpp"] / 1024) if "mcpp" in r["peers"] else ""))
    say("")
    say("%d of %d targets met" % (total - failed, total))

    report = "\n".join(lines) + "\n"
    with open(os.path.join(args.results, "report.txt"), "w") as f:
        f.write(report)
    with open(os.path.join(args.results, "raw.json"), "w") as f:
        json.dump(raw, f, indent=1)
    print(report, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
