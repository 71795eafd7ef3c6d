#!/usr/bin/env python3
"""Times sjpp against its peers and against itself, measures peak memory, and
prints the tables with the targets. Called by run.sh, which builds everything
and generates the inputs first.

Usage: measure.py --sjpp HOST --tools DIR --inputs DIR --results DIR
                  [--runs N] [--file-runs N] [--warmup N]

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
standard error kept, and must exit with status 0.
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

    peers = {
        "gcc": lambda name: Command("gcc -E -P", ["gcc", "-E", "-P", path(name)]),
        "mcpp": lambda name: Command("mcpp -P", ["mcpp", "-P", path(name)]),
        "mcpp-sjis": lambda name: Command("mcpp -P -e sjis", ["mcpp", "-P", "-e", "sjis", path(name)]),
    }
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
    peer_cases = [
        ("a", "c.c", "C-like", ["gcc", "mcpp"]),
        ("h", "ident.c", "C-like", ["gcc", "mcpp"]),
        ("i", "headers.c", "C-like", ["gcc", "mcpp"]),
        ("b", "sjis.txt", "Japanese", ["mcpp-sjis"]),
        ("j", "dict.txt", "Japanese", ["mcpp-sjis"]),
    ]
    for case, name, shape, tools in peer_cases:
        for tool in tools:
            a, b = sjpp_cmd(name), peers[tool](name)
            ta, tb = alternate(a, b, args.runs, args.warmup, scratch)
            record(case, "%s (%s)" % (name, shape), a, b, ta, tb, "<=", 0.5, bytes_=size(name))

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
    for tool, argv, op, target in [("mcpp -P", ["mcpp", "-P", "{}"], "<=", 0.55),
                                   ("empty static", [empty_static, "{}"], "<=", 1.3),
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
    say("%-5s %-34s %6s %s  cpp_main in one process, -o/dev/null: mean a call (median %.3f ms, longest %.3f ms)"
        % ("l", files_what, "", "%6.3f ms  " % lib_mean, lib_median, lib_max))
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
