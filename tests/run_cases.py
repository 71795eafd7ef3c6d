#!/usr/bin/env python3
"""Black-box case runner for sjpp.

Usage:
    python3 tests/run_cases.py --host "CMD ..." [--case-dir tests/cases]
        [--filter SUBSTR] [--skip-tag TAG]... [--timeout SECONDS] [--keep] [-v]
        [--utf8-names] [--library]

--host is the command that runs the preprocessor (split like a shell command
line), e.g. "build/host/sjpp" or "wine64 /abs/sjpp.exe". Each case runs in a
fresh temporary directory, with that directory as the working directory,
standard input from /dev/null and a timeout (a hang is a failure). The exit
code, standard output, standard error and every declared output file are
compared byte for byte; a failing case's report gives each difference, then
the command it ran. The last line printed is "N passed, N failed, N
skipped"; the exit status is 1 when any case failed.

Case files: tests/cases/<group>/<name>.case, one case per file, or a table
of cases (see `case` below). A case is a list of sections; each starts with a
header line

    === KIND [NAME] [FLAG ...]

and its content is the lines up to the next header. The final line feed of
the content belongs to it unless the header has the flag `noeol`; a section
with no lines is empty. Lines before the first header are a free comment.

Kinds:
    args            the arguments after the host command. Split like a shell
                    command line: blanks separate, '...' and "..." group, a
                    backslash is an ordinary character, '#' is no comment.
    file NAME       a file created before the run (parent directories are
                    created as needed). Written exactly as given, except with
                    the flag `crlf` (every LF written as CR LF).
    dir NAME        an empty directory created before the run.
    setup           POSIX shell commands run in the case directory after the
                    files are made and before the run (mkfifo, chmod, ln -s).
    stdout, stderr  the expected stream. Omitted means: must be empty.
    result          the expected exit code. Omitted means 0.
    outfile NAME    after the run NAME must exist with exactly this content.
    nofile NAME     after the run NAME must not exist.
    check           POSIX shell commands run in the case directory after the
                    run; the case fails unless they exit with status 0.
    case NAME       starts a row of a table: the file then holds one case for
                    each `case` section, named <group>/<name>:NAME. A row is
                    the sections before the first `case` (shared by every
                    row) and the row's own up to the next `case`; the row's
                    args, setup, stdout, stderr, result, check and tags
                    replace the shared ones, its files and output files add
                    to them. The content of a `case` section is a comment.
    tags            words: `posix-only` (needs a POSIX shell or devices),
                    `as-user-nobody` (the host runs as uid/gid 65534 via
                    setpriv when the runner is root; a host program that
                    user cannot reach, as in a tree below /root, runs from
                    a copy, with the libraries it cannot read beside it;
                    such a case fails, naming the path in the way, when that
                    user still cannot run the host and read its libraries), `stdout-devfull` (the
                    host's standard output is /dev/full), `stdout-file` and
                    `stdout-append` (the host's standard output is the file
                    stdout.txt in the case directory, opened as a shell's >
                    and >> open it: created or emptied, created or appended
                    to; what it holds is checked with `outfile stdout.txt`,
                    and a `stdout` section is not compared), `sjis-paths`
                    (Shift_JIS bytes in file names and arguments),
                    `large-output` (megabytes of output), `command-only`
                    (what the sjpp command does on its own: its help and
                    usage, its "no input file", its dependency files). Any
                    tag can be skipped with --skip-tag.

Flags of stdout, stderr and outfile:
    (none)      every LF of the expected content becomes CR LF before the
                comparison: sjpp writes all its streams in text mode.
    raw         no LF -> CR LF translation (a file that must be untouched).
    nonempty    the stream must not be empty; its bytes are not compared
                (usage texts); the section's content must be empty.
Flag `sh` (file, stdout, stderr, outfile): the content is a POSIX shell
script, run in the case directory after setup and before the run; what it
prints is the content of the section (then translated as above).

--utf8-names: names and arguments are written in the cases in code page 932;
the files are created, and the arguments passed, in UTF-8 (a Windows host
under wine, whose file names are UTF-8 on this side). Contents stay as written.

--library: the host hands its arguments straight to cpp_main (a program
linked with the library, not the sjpp command). Cases tagged `command-only`
are skipped, and the command's own lines, those beginning with "sjpp: ", are
left out of the expected standard error: the library prints none of them.

Byte escapes, in every content, in args and in names: \\x{82A0} stands for the
bytes 0x82 0xA0 (any number of hex pairs). Every other backslash is literal.
"""

import argparse
import atexit
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

ESCAPE = re.compile(rb'\\x\{((?:[0-9A-Fa-f]{2})+)\}')
NAMED_KINDS = {'file', 'dir', 'outfile', 'nofile', 'case'}
# Kinds a case has at most once.
SINGLE_KINDS = {'args', 'setup', 'stdout', 'stderr', 'result', 'check', 'tags'}
KINDS = NAMED_KINDS | SINGLE_KINDS
FLAGS = {'noeol', 'crlf', 'raw', 'nonempty', 'sh'}
NOBODY = 65534
# Set by --utf8-names: how names and arguments in code page 932 reach the host.
UTF8_NAMES = False


def host_bytes(data):
    """A name or argument of a case as the host's side of the system spells it."""
    if not UTF8_NAMES:
        return data
    try:
        return data.decode('cp932').encode('utf-8')
    except UnicodeDecodeError:
        raise Inexpressible('%s is not code page 932 text, so it has no UTF-8 form' % show(data))


class CaseError(Exception):
    """A case file that cannot be read as a case."""


class Inexpressible(CaseError):
    """A name or argument that the host's side cannot spell (--utf8-names)."""


def expand(data):
    """Replaces every \\x{HEX} escape by its bytes."""
    return ESCAPE.sub(lambda m: bytes.fromhex(m.group(1).decode('ascii')), data)


def split_args(text):
    """Splits an args section into argument byte strings."""
    lexer = shlex.shlex(text.decode('latin-1'), posix=True)
    lexer.whitespace_split = True
    lexer.commenters = ''
    lexer.escape = ''
    return [expand(word.encode('latin-1')) for word in lexer]


class Section:
    def __init__(self, kind, name, flags, lineno):
        self.kind = kind
        self.name = name
        self.flags = flags
        self.lineno = lineno
        self.lines = []

    def content(self):
        data = b''.join(line + b'\n' for line in self.lines)
        if 'noeol' in self.flags and data.endswith(b'\n'):
            data = data[:-1]
        return data


def parse_case(path):
    with open(path, 'rb') as f:
        raw = f.read()
    lines = raw.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    sections = []
    current = None
    for lineno, line in enumerate(lines, 1):
        if line.startswith(b'=== ') or line == b'===':
            words = line[3:].decode('latin-1').split()
            if not words or words[0] not in KINDS:
                raise CaseError('%s:%d: unknown section %r' % (path, lineno, line))
            kind, rest = words[0], words[1:]
            name = None
            if kind in NAMED_KINDS:
                if not rest:
                    raise CaseError('%s:%d: %s needs a name' % (path, lineno, kind))
                name = expand(rest[0].encode('latin-1'))
                rest = rest[1:]
            bad = [w for w in rest if w not in FLAGS]
            if bad:
                raise CaseError('%s:%d: unknown flags %r' % (path, lineno, bad))
            current = Section(kind, name, set(rest), lineno)
            sections.append(current)
        elif current is not None:
            current.lines.append(line)
    return sections


def case_rows(path, sections):
    """The cases of one case file as (row name or None, sections): the file
    itself, or one case for each `case` section."""
    starts = [i for i, sec in enumerate(sections) if sec.kind == 'case']
    if not starts:
        return [(None, sections)]
    shared = sections[:starts[0]]
    rows = []
    for n, start in enumerate(starts):
        own = sections[start + 1:starts[n + 1] if n + 1 < len(starts) else len(sections)]
        replaced = {sec.kind for sec in own if sec.kind in SINGLE_KINDS}
        name = sections[start].name.decode('latin-1')
        if any(name == row for row, _ in rows):
            raise CaseError('%s:%d: a second case named %s' % (path, sections[start].lineno, name))
        rows.append((name, [sec for sec in shared if sec.kind not in replaced] + own))
    return rows


def single_sections(path, sections):
    """The sections of a case that it has at most once, by kind."""
    one = {}
    for sec in sections:
        if sec.kind in SINGLE_KINDS:
            if sec.kind in one:
                raise CaseError('%s: more than one %s section' % (path, sec.kind))
            one[sec.kind] = sec
    return one


def case_tags(one):
    return set(one['tags'].content().decode('latin-1').split()) if 'tags' in one else set()


def show(data, limit=3000):
    """Printable form of bytes: Python's repr shows other bytes as \\xNN."""
    text = repr(bytes(data))
    if len(text) > limit:
        text = text[:limit] + '... (%d bytes in all)' % len(data)
    return text


def describe_mismatch(what, expected, actual):
    lines = ['  %s differs' % what]
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    if len(expected) > 400 or len(actual) > 400:
        start = max(0, at - 80)
        lines.append('    first difference at byte %d (expected %d bytes, got %d)'
                     % (at, len(expected), len(actual)))
        lines.append('    expected[%d:]: %s' % (start, show(expected[start:start + 240])))
        lines.append('    actual[%d:]:   %s' % (start, show(actual[start:start + 240])))
    else:
        lines.append('    expected: %s' % show(expected))
        lines.append('    actual:   %s' % show(actual))
    return '\n'.join(lines)


def without_command_lines(stream):
    """Standard error as a host calling cpp_main itself sees it: without the
    lines the sjpp command writes on its own."""
    return b''.join(line for line in stream.splitlines(keepends=True) if not line.startswith(b'sjpp: '))


def run_shell(script, cwd, what):
    proc = subprocess.run(['sh', '-e', '-c', script.decode('latin-1')], cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    if proc.returncode != 0:
        raise CaseError('%s failed (%d): %s %s' % (what, proc.returncode,
                                                   show(proc.stdout), show(proc.stderr)))
    return proc.stdout


def in_case(root, name):
    """The path of case path NAME (always with '/') under the case directory."""
    return os.path.join(os.fsencode(root), *host_bytes(name).split(b'/'))


def make_tree(sections, root):
    for sec in sections:
        if sec.kind == 'dir':
            os.makedirs(in_case(root, sec.name), exist_ok=True)
    for sec in sections:
        if sec.kind != 'file' or 'sh' in sec.flags:
            continue
        write_case_file(root, sec, expand(sec.content()))


def write_case_file(root, sec, data):
    path = in_case(root, sec.name)
    parent = os.path.dirname(path)
    if parent:
        os.makedirs(parent, exist_ok=True)
    if 'crlf' in sec.flags:
        data = data.replace(b'\n', b'\r\n')
    with open(path, 'wb') as f:
        f.write(data)


def expected_bytes(sec, root):
    data = sec.content()
    if 'sh' in sec.flags:
        data = run_shell(data, root, 'generator at line %d' % sec.lineno)
    else:
        data = expand(data)
    if 'raw' not in sec.flags:
        data = data.replace(b'\n', b'\r\n')
    return data


AS_NOBODY = ['setpriv', '--reuid=%d' % NOBODY, '--regid=%d' % NOBODY, '--clear-groups']


def linked_libraries(program, env=None):
    """The shared libraries the dynamic loader maps for PROGRAM (in the
    environment ENV), as ldd lists them; none when ldd cannot tell (a
    script, a static program)."""
    try:
        proc = subprocess.run(['ldd', program], stdin=subprocess.DEVNULL, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return []
    if proc.returncode != 0:
        return []
    found = []
    for line in proc.stdout.splitlines():
        m = re.match(rb'\s*(?:\S+ => )?(/\S+) \(0x[0-9a-f]+\)$', line)
        if m:
            found.append(m.group(1))
    return found


def ancestors(path):
    """The directories above an absolute PATH, from the root down."""
    dirs = []
    parent = os.path.dirname(path)
    while parent and parent not in dirs:
        dirs.append(parent)
        parent = os.path.dirname(parent)
    return dirs[::-1]


def nobody_cannot_use(needs):
    """Why uid NOBODY cannot use what NEEDS lists ((mode, path): mode b'x' to
    run, b'r' to read), or None when it can: the first path, or directory
    above one, that the user cannot reach, found by a probe run as that user."""
    checks = []
    for mode, path in needs:
        checks += [(b'x', d) for d in ancestors(path)] + [(mode, path)]
    script = ('for c do p=${c#?:}; case $c in x:*) test -x "$p" ;; *) test -r "$p" ;; esac'
              ' || printf "%s\\n" "$c"; done')
    try:
        proc = subprocess.run(AS_NOBODY + ['sh', '-c', script, 'sh'] + [m + b':' + p for m, p in checks],
                              cwd='/', stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as exc:
        return 'a probe run as that user did not start: %s' % exc
    if proc.returncode != 0:
        return 'a probe run as that user failed (%d): %s' % (proc.returncode, show(proc.stderr))
    refused = set(proc.stdout.splitlines())
    for mode, path in needs:
        for d in ancestors(path):
            if b'x:' + d in refused:
                return 'the directory %s (above %s) is not searchable by it' % (os.fsdecode(d), os.fsdecode(path))
        if mode + b':' + path in refused:
            return '%s is not %s by it' % (os.fsdecode(path), 'executable' if mode == b'x' else 'readable')
    return None


def open_everything(root):
    """Lets the dropped user work in the case directory."""
    os.chmod(root, 0o777)


def remove_tree(root):
    def retry(func, path, _info):
        try:
            os.chmod(os.path.dirname(path), 0o777)
            os.chmod(path, 0o777)
        except OSError:
            pass
        func(path)
    try:
        shutil.rmtree(root, onerror=retry)
    except OSError:
        pass


OUTPUT_LIMIT = 256 * 1024 * 1024


def collect(proc, timeout):
    """Reads the child's pipes to the end; stops it on a timeout or when its
    output passes OUTPUT_LIMIT. Returns (stdout, stderr, reason or None)."""
    chunks = {'out': [], 'err': []}
    total = [0]
    over = threading.Event()

    def pump(stream, key):
        while True:
            data = stream.read1(65536) if hasattr(stream, 'read1') else stream.read(65536)
            if not data:
                break
            chunks[key].append(data)
            total[0] += len(data)
            if total[0] > OUTPUT_LIMIT:
                over.set()
                stop(proc)
                break

    readers = []
    for stream, key in ((proc.stdout, 'out'), (proc.stderr, 'err')):
        if stream is not None:
            t = threading.Thread(target=pump, args=(stream, key), daemon=True)
            t.start()
            readers.append(t)
    why = None
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        stop(proc)
        proc.wait()
        why = 'no result within %s s (hang)' % timeout
    # The pipes reach their end once the host and what it started are gone;
    # on a loaded machine the readers may take a while to get there. Bytes
    # cut short by a reader still waiting would read as wrong output.
    for t in readers:
        t.join(60)
    if why is None and any(t.is_alive() for t in readers):
        why = 'its output pipes were still open 60 s after it ended'
    if over.is_set():
        why = 'more than %d bytes of output' % OUTPUT_LIMIT
    return b''.join(chunks['out']), b''.join(chunks['err']), why


def stop(proc):
    try:
        os.killpg(proc.pid, 9)
    except OSError:
        try:
            proc.kill()
        except OSError:
            pass


class Runner:
    def __init__(self, host, timeout, keep, verbose, library=False):
        self.host = host
        self.library = library
        self.timeout = timeout
        self.keep = keep
        self.verbose = verbose
        self.nobody_checked = False
        self.nobody_problem = None
        self.nobody_host = host  # what runs as uid NOBODY, and with what environment
        self.nobody_env = None

    def why_nobody_cannot_run_host(self):
        """None when uid NOBODY can run the host: its program, the files it
        names and the libraries the program loads; else the reason. Asked
        once. A program that user cannot reach where it lies (a build tree
        below /root) is run from a copy in a temporary directory, with the
        libraries it loads from such places copied beside it."""
        if not self.nobody_checked:
            self.nobody_checked = True
            program = self.host[0] if os.path.isabs(self.host[0]) else shutil.which(self.host[0])
            if program is None:
                self.nobody_problem = '%s is not found' % self.host[0]
                return self.nobody_problem
            self.nobody_problem = self.nobody_problem_with(os.fsencode(program))
            if self.nobody_problem and len(self.host) == 1:
                staged = self.stage_host(os.fsencode(program))
                if self.nobody_problem_with(staged) is None:
                    self.nobody_problem = None
        return self.nobody_problem

    def nobody_problem_with(self, program):
        needs = [(b'x', program)]
        needs += [(b'r', os.fsencode(a)) for a in self.host[1:] if os.path.isabs(a) and os.path.exists(a)]
        needs += [(b'r', lib) for lib in linked_libraries(program, self.nobody_env)]
        return nobody_cannot_use(needs)

    def stage_host(self, program):
        """Copies the program, and each library it loads that uid NOBODY
        cannot read, into a new directory all may read; runs from there."""
        staged_dir = os.fsencode(tempfile.mkdtemp(prefix='sjpp-host-'))
        atexit.register(shutil.rmtree, staged_dir, True)
        os.chmod(staged_dir, 0o755)
        staged = os.path.join(staged_dir, os.path.basename(program))
        shutil.copy2(program, staged)
        os.chmod(staged, 0o755)
        unreachable = [lib for lib in linked_libraries(program) if nobody_cannot_use([(b'r', lib)])]
        for lib in unreachable:
            copy = os.path.join(staged_dir, os.path.basename(lib))
            shutil.copy2(lib, copy)
            os.chmod(copy, 0o644)
        if unreachable:
            self.nobody_env = dict(os.environ, LD_LIBRARY_PATH=os.fsdecode(staged_dir))
        self.nobody_host = [staged]
        return staged

    def run_case(self, sections, one):
        """Runs one case, given its sections and single_sections() of them.
        Returns (status, report): status is 'pass', 'fail' or 'skip'."""
        tags = case_tags(one)
        args = [host_bytes(a) for a in split_args(one['args'].content())] if 'args' in one else []
        result = int(one['result'].content().strip() or b'0') if 'result' in one else 0

        prefix = []
        if 'as-user-nobody' in tags and os.name == 'posix' and os.geteuid() == 0:
            if shutil.which('setpriv') is None:
                return 'skip', 'setpriv not found'
            problem = self.why_nobody_cannot_run_host()
            if problem:
                return 'fail', ('  cannot run the host as uid %d (tag as-user-nobody): %s;\n'
                                '  the build tree must be readable by that user (every directory'
                                ' above it searchable)' % (NOBODY, problem))
            prefix = AS_NOBODY

        root = tempfile.mkdtemp(prefix='sjpp-case-')
        try:
            make_tree(sections, root)
            for sec in sections:
                if sec.kind == 'file' and 'sh' in sec.flags:
                    write_case_file(root, sec, run_shell(sec.content(), root, 'file generator'))
            if 'setup' in one:
                run_shell(one['setup'].content(), root, 'setup')
            expected = {}
            for sec in sections:
                if sec.kind in ('stdout', 'stderr', 'outfile'):
                    expected[id(sec)] = expected_bytes(sec, root)
            if prefix:
                open_everything(root)

            stdout_target = subprocess.PIPE
            stdout_elsewhere = None
            if 'stdout-devfull' in tags:
                stdout_elsewhere = open('/dev/full', 'wb')
            elif 'stdout-file' in tags or 'stdout-append' in tags:
                stdout_elsewhere = open(os.path.join(root, 'stdout.txt'),
                                        'ab' if 'stdout-append' in tags else 'wb')
            if stdout_elsewhere:
                stdout_target = stdout_elsewhere
            cmd = prefix + (self.nobody_host if prefix else self.host) + args
            try:
                proc = subprocess.Popen(cmd, cwd=root, stdin=subprocess.DEVNULL,
                                        env=self.nobody_env if prefix else None,
                                        stdout=stdout_target, stderr=subprocess.PIPE,
                                        start_new_session=True)
            except OSError as exc:
                return 'fail', '  cannot start %r: %s' % (cmd, exc)
            try:
                out, err, why = collect(proc, self.timeout)
            finally:
                if stdout_elsewhere:
                    stdout_elsewhere.close()
            if why:
                return 'fail', '  ' + why

            problems = []
            if proc.returncode != result:
                problems.append('  exit code: expected %d, actual %d' % (result, proc.returncode))
            for kind, actual in (('stdout', out), ('stderr', err)):
                sec = one.get(kind)
                if kind == 'stdout' and stdout_elsewhere:
                    continue
                if sec is not None and 'nonempty' in sec.flags:
                    if not actual:
                        problems.append('  %s: expected some output, got none' % kind)
                    continue
                want = expected[id(sec)] if sec is not None else b''
                if kind == 'stderr' and self.library:
                    want = without_command_lines(want)
                if actual != want:
                    problems.append(describe_mismatch(kind, want, actual))
            for sec in sections:
                if sec.kind == 'outfile':
                    target = in_case(root, sec.name)
                    label = 'file %s' % show(sec.name)
                    if not os.path.isfile(target):
                        problems.append('  %s: missing (or not a file)' % label)
                        continue
                    with open(target, 'rb') as f:
                        actual = f.read()
                    if actual != expected[id(sec)]:
                        problems.append(describe_mismatch(label, expected[id(sec)], actual))
                elif sec.kind == 'nofile':
                    target = in_case(root, sec.name)
                    if os.path.lexists(target):
                        problems.append('  file %s: exists but must not' % show(sec.name))
            if 'check' in one:
                chk = subprocess.run(['sh', '-e', '-c', one['check'].content().decode('latin-1')],
                                     cwd=root, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                if chk.returncode != 0:
                    problems.append('  check failed (%d): %s' % (chk.returncode, show(chk.stdout)))
            if problems:
                problems.append('  command: %r' % cmd)
            return ('fail' if problems else 'pass'), '\n'.join(problems)
        finally:
            if self.keep:
                print('  kept %s' % root)
            else:
                remove_tree(root)


def find_cases(case_dir):
    found = []
    for dirpath, dirnames, filenames in os.walk(case_dir):
        dirnames.sort()
        for fn in sorted(filenames):
            if fn.endswith('.case'):
                full = os.path.join(dirpath, fn)
                found.append((os.path.relpath(full, case_dir)[:-5].replace(os.sep, '/'), full))
    return sorted(found)


def all_cases(case_dir):
    """(name, path, sections) of every case under case_dir, a row of a table
    named after its file and row; sections is the CaseError of a file that
    cannot be read."""
    for name, path in find_cases(case_dir):
        try:
            rows = case_rows(path, parse_case(path))
        except CaseError as exc:
            yield name, path, exc
            continue
        for row, sections in rows:
            yield (name if row is None else '%s:%s' % (name, row)), path, sections


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description='Runs the sjpp black-box cases.')
    ap.add_argument('--host', required=True, help='host command, split like a shell line')
    ap.add_argument('--case-dir', default=os.path.join(here, 'cases'))
    ap.add_argument('--filter', default=None, help='run only cases whose name holds this')
    ap.add_argument('--skip-tag', action='append', default=[], help='skip cases with this tag')
    ap.add_argument('--timeout', type=float, default=30.0)
    ap.add_argument('--keep', action='store_true', help='keep the case directories')
    ap.add_argument('-v', '--verbose', action='store_true')
    ap.add_argument('--utf8-names', action='store_true',
                    help='create files and pass arguments in UTF-8, not code page 932')
    ap.add_argument('--library', action='store_true',
                    help='the host is cpp_main itself: no command-only case, no "sjpp: " line')
    opts = ap.parse_args()
    if opts.library:
        opts.skip_tag.append('command-only')
    global UTF8_NAMES
    UTF8_NAMES = opts.utf8_names

    host = shlex.split(opts.host)
    if not host:
        ap.error('--host is empty')
    if os.sep in host[0] or '/' in host[0]:
        if os.path.exists(host[0]):
            host[0] = os.path.abspath(host[0])
    os.umask(0o022)

    runner = Runner(host, opts.timeout, opts.keep, opts.verbose, opts.library)
    passed = failed = skipped = 0
    for name, path, sections in all_cases(opts.case_dir):
        if opts.filter and opts.filter not in name:
            continue
        try:
            if isinstance(sections, CaseError):
                raise sections
            one = single_sections(path, sections)
            hit = sorted(case_tags(one) & set(opts.skip_tag))
            if hit:
                skipped += 1
                if opts.verbose:
                    print('SKIP %s (%s)' % (name, ' '.join(hit)))
                continue
            status, report = runner.run_case(sections, one)
        except Inexpressible as exc:
            status, report = 'skip', str(exc)
        except (CaseError, subprocess.TimeoutExpired, OSError, ValueError) as exc:
            status, report = 'fail', '  case error: %s' % exc
        if status == 'pass':
            passed += 1
            if opts.verbose:
                print('PASS %s' % name)
        elif status == 'skip':
            skipped += 1
            print('SKIP %s: %s' % (name, report))
        else:
            failed += 1
            print('FAIL %s' % name)
            print(report)
        sys.stdout.flush()
    print('%d passed, %d failed, %d skipped' % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
