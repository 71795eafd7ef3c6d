#!/usr/bin/env python3
"""Checks how the source files include each other.

A header and the .cpp (or .l) of the same name are one unit. The units'
include graph must have no circle, and ties between folders run one way
only: driver -> scanner -> directives/symbols -> source -> platform, with
byte_class.h and command_face/, the driver's header for the command, below
them all. The directives and symbols folders are the one pair that may need
each other (the dispatcher calls the conditional handlers, and they split
their lines). The command's header includes nothing of SRC, so that it
stands alone. One header of the driver, driver/test_switches.h (the settings
only tests change, each defined by the code it steers), is a leaf that any
folder but command_face/ may include: it includes nothing of SRC.

    check_layers.py SRC [COMMAND]

COMMAND is the folder of the sjpp command, which is linked from the same
objects: it sees the core through that one header, so each of its files
includes only its own files, the public sjpp.h and command_support.h (found
in command_face/, the one folder of SRC it is compiled with).
"""
import pathlib
import re
import sys

# Each folder's level; a unit may include units of its own folder or of a
# lower level.
LEVELS = {"driver": 5, "scanner": 4, "directives": 3, "symbols": 3, "source": 2, "platform": 1, "": 0,
          "command_face": 0}
FACE = "command_face"
# Units any folder but command_face/ may include; they include nothing of SRC.
LEAVES = {"driver/test_switches"}
MUTUAL = {frozenset({"directives", "symbols"})}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def unit_of(path, src):
    rel = path.relative_to(src).with_suffix("")
    return rel.as_posix()


def folder_of(unit):
    return unit.split("/")[0] if "/" in unit else ""


def main():
    src = pathlib.Path(sys.argv[1]).resolve()
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".l"):
            continue
        unit = unit_of(path, src)
        edges.setdefault(unit, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = src / name
            if not target.exists():
                continue  # the public header, or one flex generates
            other = unit_of(target, src)
            if other != unit:
                edges[unit].add(other)

    problems = []
    for unit, targets in sorted(edges.items()):
        if unit in LEAVES and targets:
            problems.append(f"{unit} -> {', '.join(sorted(targets))}: a leaf includes nothing of SRC")
        for other in sorted(targets):
            a, b = folder_of(unit), folder_of(other)
            if a == b or frozenset({a, b}) in MUTUAL:
                continue
            if other in LEAVES and a != FACE:
                continue
            if a not in LEVELS or b not in LEVELS:
                problems.append(f"{unit} -> {other}: folder without a level")
            elif a == FACE:
                problems.append(f"{unit} -> {other}: the command's header includes nothing of the core")
            elif LEVELS[b] >= LEVELS[a]:
                problems.append(f"{unit} -> {other}: runs up, from {a or 'src'} to {b or 'src'}")

    # A circle shows as an edge back to a unit still on the walk's path.
    state = {}
    path = []

    def walk(unit):
        state[unit] = "open"
        path.append(unit)
        for other in sorted(edges.get(unit, ())):
            if state.get(other) == "open":
                circle = path[path.index(other):] + [other]
                problems.append("circle: " + " -> ".join(circle))
            elif other not in state:
                walk(other)
        path.pop()
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            walk(unit)

    if len(sys.argv) > 2:
        command = pathlib.Path(sys.argv[2]).resolve()
        allowed = {"sjpp.h"} | {p.name for p in (src / FACE).iterdir() if p.suffix == ".h"}
        for path in sorted(command.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                own = (path.parent / name).resolve()
                if own.exists() and command in own.parents:
                    continue  # one of its own
                if name not in allowed:
                    problems.append(f"{path.relative_to(command.parent)} -> {name}: the command sees the core"
                                    f" through sjpp.h and {FACE}/ alone")

    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(edges)} units, no circle, every tie runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
