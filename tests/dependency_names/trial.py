#!/usr/bin/env python3
"""Which names GNU make and ninja read back wrong from a dependency file,
found by trying them, held against the sjpp command's table of them.

    trial.py NAME_TABLE [MAKE [NINJA]]

NAME_TABLE is tests/dependency_names/name_table.cpp built: it gives the
command's table and the command's escaped form of each name. Every
candidate is written into a dependency file in that form, as the command
would write it, in a directory of its own, and read back:

  make    as a dependency in the middle of its line and last on it, through
          a rule that writes its prerequisites ($^) to a file, the file
          present; the same last on its line with the rule -MP adds for it
          ("NAME:") after the file is deleted; and as a target, asked for
          by name, with a match-anything rule that writes the target and its
          prerequisites ($@ $^);
  ninja   as a dependency, through `ninja -t deps` after a build with
          `deps = gcc`; and as a target, through a depfile without it, which
          ninja holds against the edge's output (a name a build file cannot
          spell as an output, one with '|', is left to make).

A name is misread when a tool fails or gives back anything but the name.
The candidates: every printable ASCII byte but '/' (which parts names, and
is none of theirs) at the start, in the middle and at the end of a name;
the pairs "(...)", "[...]", "\\ " and "\\#"; and the shapes "~/",
"~USER/", "*", "?" and "[...]" beside a file they would match. From the
verdicts the trial draws its table: a byte misread in all three places is
misread anywhere, else where it was misread; a pair misread where neither
byte alone is, before_later ("(" with ")" after it) or right_before ("\\"
just before " "); a shape misread where its bytes alone are not, at_start
for the home directories. That table must equal the command's, row for
row (its rows for tab, CR and line feed, which are not printable, aside):
a new make or ninja that reads a byte differently fails here.
"""

import concurrent.futures
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

ENV = {k: v for k, v in os.environ.items() if k not in ('MAKEFLAGS', 'MFLAGS', 'MAKELEVEL', 'GNUMAKEFLAGS')}
ENV['LC_ALL'] = 'C'


def run(cmd, cwd, stdin=None):
    proc = subprocess.run(cmd, cwd=cwd, env=ENV, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    return proc.returncode, proc.stdout, proc.stderr


def command_words(name_table, names):
    """(refused, escaped) for each name, as the command sees it."""
    code, out, err = run([name_table, 'words'], None, stdin=b'\0'.join(names) + b'\0')
    if code != 0:
        sys.exit('name_table words failed: %r' % err)
    parts = out.split(b'\0')[:-1]
    if len(parts) != len(names):
        sys.exit('name_table words gave %d answers for %d names' % (len(parts), len(names)))
    return [(p[:1] == b'r', p[1:]) for p in parts]


def command_table(name_table):
    code, out, err = run([name_table, 'table'], None)
    if code != 0:
        sys.exit('name_table table failed: %r' % err)
    rows = set()
    for line in out.decode('ascii').splitlines():
        byte, where, other = line.split()
        byte, other = int(byte, 16), int(other, 16)
        rows.add((chr(byte), where, chr(other) if where in ('right_before', 'before_later') else ''))
    return rows


def put(directory, name, data=b''):
    path = os.path.join(directory, name)
    parent = os.path.dirname(path)
    if parent:
        os.makedirs(parent, exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


class Trial:
    def __init__(self, make, ninja):
        self.make = make
        self.ninja = ninja

    def fresh(self, name, beside):
        d = os.fsencode(tempfile.mkdtemp(prefix='sjpp-names-'))
        put(d, b'other.h')
        for b in beside:
            put(d, b)
        return d

    def make_prerequisites(self, name, word, beside, line, delete):
        """make reads name back as a prerequisite (line: b'mid' or b'last')."""
        d = self.fresh(name, beside)
        try:
            rule = b'tgt: ' + (word + b' other.h' if line == b'mid' else b'other.h ' + word) + b'\n'
            if delete:
                rule += word + b':\n'
            else:
                put(d, name)
            put(d, b'deps.d', rule)
            put(d, b'Makefile', b'include deps.d\ntgt:\n\t$(file >got,$^)\n')
            code, _, _ = run([self.make, '-s'], d)
            if code != 0 or not os.path.exists(os.path.join(d, b'got')):
                return False
            with open(os.path.join(d, b'got'), 'rb') as f:
                got = f.read()
            want = (name + b' other.h' if line == b'mid' else b'other.h ' + name) + b'\n'
            return got == want
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def make_target(self, name, word, beside):
        d = self.fresh(name, beside)
        try:
            put(d, b'deps.d', word + b': other.h\n')
            put(d, b'Makefile', b'include deps.d\n%::\n\t$(file >got,[$@][$^])\n')
            code, _, _ = run([self.make, '-s', '--', name], d)
            if code != 0 or not os.path.exists(os.path.join(d, b'got')):
                return False
            with open(os.path.join(d, b'got'), 'rb') as f:
                return f.read() == b'[' + name + b'][other.h]\n'
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def ninja_dependency(self, name, word, beside, line):
        d = self.fresh(name, beside)
        try:
            put(d, name)
            rule = b'out: ' + (word + b' other.h' if line == b'mid' else b'other.h ' + word) + b'\n'
            put(d, b'deps.src', rule)
            put(d, b'build.ninja', b'rule copy\n  command = cp deps.src deps.d && touch out\n'
                                  b'  depfile = deps.d\n  deps = gcc\nbuild out: copy\n')
            code, _, _ = run([self.ninja], d)
            if code != 0:
                return False
            code, out, _ = run([self.ninja, '-t', 'deps', 'out'], d)
            if code != 0:
                return False
            lines = out.split(b'\n')
            got = [l[4:] for l in lines[1:] if l.startswith(b'    ')]
            want = [name, b'other.h'] if line == b'mid' else [b'other.h', name]
            return got == want
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def ninja_target(self, name, word, beside):
        if b'|' in name:
            return None  # no build file can name it as an output
        spelled = name.replace(b'$', b'$$').replace(b' ', b'$ ').replace(b':', b'$:')
        d = self.fresh(name, beside)
        try:
            put(d, b'deps.d', word + b': other.h\n')
            put(d, name)  # the output, newer than other.h; the command makes nothing
            put(d, b'build.ninja', b'rule done\n  command = true\n  depfile = deps.d\n'
                                  b'build ' + spelled + b': done\n')
            code, _, _ = run([self.ninja], d)  # no log yet: runs once, to log the command
            if code != 0:
                return False
            code, out, err = run([self.ninja, '-n', '-d', 'explain'], d)
            return code == 0 and out == b'ninja: no work to do.\n' and err == b''
        finally:
            shutil.rmtree(d, ignore_errors=True)

    def read_right(self, name, word, beside=()):
        """Whether both tools read name back right: the failures, by way."""
        beside = [b for b in beside]
        checks = {
            'make, in the middle of its line': lambda: self.make_prerequisites(name, word, beside, b'mid', False),
            'make, last on its line': lambda: self.make_prerequisites(name, word, beside, b'last', False),
            'make, -MP rule, file deleted': lambda: self.make_prerequisites(name, word, beside, b'last', True),
            'make, as a target': lambda: self.make_target(name, word, beside),
            'ninja -t deps, in the middle': lambda: self.ninja_dependency(name, word, beside, b'mid'),
            'ninja -t deps, last': lambda: self.ninja_dependency(name, word, beside, b'last'),
            'ninja, as a target': lambda: self.ninja_target(name, word, beside),
        }
        return [way for way, check in checks.items() if check() is False]


def candidates():
    """(name, files beside it, what it tries) for every candidate."""
    found = []
    for code in range(0x20, 0x7F):
        c = bytes([code])
        if c == b'/':
            continue
        found.append((c + b'x.h', (), ('byte', c, 'start')))
        found.append((b'a' + c + b'b.h', (), ('byte', c, 'middle')))
        found.append((b'ab.h' + c, (), ('byte', c, 'end')))
    # make reads "ARCHIVE(MEMBER)" as a member of an archive, and "[...]" as
    # a pattern, here matching ab.h.
    for name in (b'a(b).h', b'a(b.h)', b'a[b].h'):
        found.append((name, (b'ab.h',), ('pair', name[1:2], name[-1:] if name[-1:] == b')' else name[3:4],
                                          'before_later')))
    for following in (b' ', b'#'):
        found.append((b'a\\' + following + b'b.h', (), ('pair', b'\\', following, 'right_before')))
    user = pwd.getpwuid(os.getuid()).pw_name.encode()
    found.append((b'~/x.h', (b'~/x.h',), ('shape', b'~', 'at_start')))
    found.append((b'~' + user + b'/x.h', (b'~' + user + b'/x.h',), ('shape', b'~', 'at_start')))
    for pattern in (b'a*.h', b'a?.h'):
        found.append((pattern, (b'ab.h',), ('shape', pattern[1:2], 'anywhere')))
    return found


def trial_table(verdicts):
    """The table the verdicts give: {(byte, where, other)}."""
    places = {}
    for (kind, *what), misread in verdicts:
        if kind == 'byte':
            places.setdefault(what[0], {})[what[1]] = misread
    table = set()
    alone = set()
    for c, where in places.items():
        ch = c.decode('latin-1')
        wrong = {p for p, m in where.items() if m}
        if wrong == {'start', 'middle', 'end'}:
            table.add((ch, 'anywhere', ''))
            alone.add(c)
        else:
            for p in sorted(wrong):
                table.add((ch, {'start': 'at_start', 'end': 'at_end', 'middle': 'in_the_middle'}[p], ''))
    for (kind, *what), misread in verdicts:
        if not misread:
            continue
        if kind == 'pair':
            first, second, where = what
            if first not in alone and second not in alone:
                table.add((first.decode(), where, second.decode()))
        elif kind == 'shape':
            c, where = what
            if c not in alone:
                table.add((c.decode(), where, ''))
    return table


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    name_table = sys.argv[1]
    make = sys.argv[2] if len(sys.argv) > 2 else 'make'
    ninja = sys.argv[3] if len(sys.argv) > 3 else 'ninja'
    for tool in (make, ninja):
        if shutil.which(tool) is None:
            sys.exit('%s not found: the trial needs GNU make and ninja' % tool)
    print(run([make, '--version'], None)[1].split(b'\n')[0].decode(), '/ ninja',
          run([ninja, '--version'], None)[1].decode().strip())

    found = candidates()
    words = command_words(name_table, [name for name, _, _ in found])
    trial = Trial(make, ninja)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        failures = list(pool.map(lambda item: trial.read_right(item[0][0], item[1][1], item[0][1]),
                                 zip(found, words)))

    verdicts = []
    for (name, beside, what), (refused, _), failed in zip(found, words, failures):
        verdicts.append((what, bool(failed)))
        if failed:
            print('misread: %r (%s)%s' % (name, ', '.join(failed), '' if refused else '  <- the command writes it'))

    table = trial_table(verdicts)
    ours = {row for row in command_table(name_table) if row[0] not in '\t\r\n'}
    problems = 0
    for row in sorted(table - ours):
        print('FAIL: the trial finds %r, the command\'s table has no such row' % (row,))
        problems += 1
    for row in sorted(ours - table):
        print('FAIL: the command\'s table has %r, the trial does not find it' % (row,))
        problems += 1
    print('%d candidates, %d misread, %d rows in the trial\'s table; %s' %
          (len(found), sum(m for _, m in verdicts), len(table),
           'it equals the command\'s' if not problems else '%d rows differ' % problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
