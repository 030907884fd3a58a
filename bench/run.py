#!/usr/bin/env python3
"""The benchmark: the program's cost against the cost of moving its bytes.

  run.py PROGRAM [ROUNDS]

Each comparison runs the program and its reference side by side, several
rounds interleaved (the order turned every round), and reports medians or
least times, so that a noisy machine slows both alike. A run reads its
standard input from a file and writes its standard output to a file, but
for the scale runs timed from their first screen, which read what is typed
through a pipe. Nothing here is a test: it prints figures and the limits
they are held to.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
KIB = 1024


def fresh_output(path):
    """Opens a new file at path for a run's output. An old file of that name
    is removed first, not truncated: the file system starts writing back a
    file emptied and written again as soon as it is closed (its guard for
    files replaced that way), and the gigabytes of output the runs write
    would keep the disk busy under the later runs' flushes."""
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    return open(path, "wb")


def run(argv, stdin, stdout, env=None, cwd=None):
    """Runs argv once; gives (seconds, exit status)."""
    with open(stdin, "rb") as fin, fresh_output(stdout) as fout:
        start = time.perf_counter()
        status = subprocess.run(argv, stdin=fin, stdout=fout, env=env, cwd=cwd).returncode
        return time.perf_counter() - start, status


def after_first_screen(argv, stdin, stdout, env=None, cwd=None):
    """Runs argv with nothing to read until its first screen has come, then
    types the whole of stdin into it; gives (seconds from that screen to the
    end, exit status). What it leaves out is the start up to the first
    screen, measured within the same run rather than in another beside it."""
    with open(stdin, "rb") as f:
        typed = f.read()
    with fresh_output(stdout) as fout:
        proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                cwd=cwd)
        out = proc.stdout.fileno()
        first = os.read(out, 1 << 16)  # the program shows it, then waits to read
        start = time.perf_counter()

        def type_all():
            try:
                proc.stdin.write(typed)
                proc.stdin.close()
            except BrokenPipeError:
                pass

        typist = threading.Thread(target=type_all)
        typist.start()
        fout.write(first)
        while True:
            chunk = os.read(out, 1 << 16)
            if not chunk:
                break
            fout.write(chunk)
        status = proc.wait()
        seconds = time.perf_counter() - start
        typist.join()
        proc.stdout.close()
        return seconds, status


def peak_rss(argv, stdin, stdout, env, cwd):
    """Peak RSS of a run in KiB, measured by GNU time: a child forked from
    this Python process would count Python's own pages as its own."""
    report = os.path.join(cwd, "rss.txt")
    with open(stdin, "rb") as fin, fresh_output(stdout) as fout:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin=fin,
                       stdout=fout, env=env, cwd=cwd, check=True)
    return int(open(report).read().split()[-1])


def env_for(locale):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["LC_ALL"] = locale
    return env


def side_by_side(rounds, a, b):
    """a and b are thunks giving (seconds, status); the medians of each."""
    ta, tb = [], []
    for r in range(rounds):
        order = (a, b) if r % 2 == 0 else (b, a)
        for f in order:
            t, status = f()
            if status != 0:
                sys.exit(f"a benchmark run failed with status {status}")
            (ta if f is a else tb).append(t)
    return statistics.median(ta), statistics.median(tb)


def interleaved(rounds, thunks):
    """Each thunk gives (seconds, status); the least time of each over
    rounds in which their order turns by one every round."""
    times = [[] for _ in thunks]
    for r in range(rounds):
        for k in range(len(thunks)):
            which = (k + r) % len(thunks)
            t, status = thunks[which]()
            if status != 0:
                sys.exit(f"a benchmark run failed with status {status}")
            times[which].append(t)
    return [min(ts) for ts in times]


def paired_differences(rounds, thunks):
    """Each thunk gives (seconds, status) and comes with a base, a thunk to
    be taken from it, or None. Every round runs the thunks in an order that
    turns by one every round; a thunk with a base runs right beside a run of
    its base (before it in one round, after it in the next), so that both
    meet the same moment of a noisy machine, and counts less it. For each
    thunk, the median of its rounds and the list of its rounds."""
    def timed(f):
        t, status = f()
        if status != 0:
            sys.exit(f"a benchmark run failed with status {status}")
        return t

    times = [[] for _ in thunks]
    for r in range(rounds):
        for k in range(len(thunks)):
            which = (k + r) % len(thunks)
            f, base = thunks[which]
            if base is None:
                times[which].append(timed(f))
            elif r % 2 == 0:
                b = timed(base)
                times[which].append(timed(f) - b)
            else:
                t = timed(f)
                times[which].append(t - timed(base))
    return [(statistics.median(ts), ts) for ts in times]


def middle_half(values):
    """The first and third quartiles of values."""
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def strace_counts(argv, stdin, stdout, env, cwd):
    """Total system calls of a run, and its openat calls, from strace -c."""
    summary = os.path.join(cwd, "strace.txt")
    with open(stdin, "rb") as fin, fresh_output(stdout) as fout:
        subprocess.run(["strace", "-f", "-c", "-o", summary] + argv, stdin=fin, stdout=fout,
                       env=env, cwd=cwd, check=True)
    total = opens = 0
    for line in open(summary):
        cells = line.split()
        if len(cells) >= 5 and cells[-1] == "total":
            total = int(cells[3])
        elif len(cells) >= 5 and cells[-1] in ("openat", "open"):
            opens += int(cells[3])
    return total, opens


def budget(in_bytes, out_bytes):
    return 200 + out_bytes // (16 * KIB) + in_bytes // (4 * KIB)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 7
    work = tempfile.mkdtemp(prefix="course-select-bench-")
    try:
        bench(program, rounds, work)
        sys.path.insert(0, HERE)
        import terminal
        terminal.bench(program, rounds, os.path.join(work, "terminal"))
        scale_bench(program, rounds, os.path.join(work, "scale"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def bench(program, rounds, work):
    subprocess.run([sys.executable, os.path.join(HERE, "sessions.py"), work], check=True)
    sys.path.insert(0, HERE)
    import sessions
    screens = sessions.navigation_screens()
    p = lambda name: os.path.join(work, name)
    size = lambda name: os.path.getsize(p(name))
    c, utf8 = env_for("C"), env_for("C.UTF-8")
    run_dir = p("run")
    os.mkdir(run_dir)

    # The UTF-8 session is the same keys typed in UTF-8.
    with open(p("navigation.txt"), "rb") as f, open(p("navigation.utf8.txt"), "wb") as g:
        g.write(f.read().decode("gbk").encode("utf-8"))

    def program_run(script, out, env=c):
        return lambda: run([program], p(script), p(out), env, run_dir)

    def reference(argv, stdin, out):
        return lambda: run(argv, p(stdin), p(out), c, work)

    rows = []
    program_run("navigation.txt", "navigation.out")()  # what cat and iconv are given
    t, tr = side_by_side(rounds, program_run("navigation.txt", "a.out"),
                         reference(["cat"], "navigation.out", "cat.out"))
    rows.append(("(a) navigation, C locale", t, "cat of its output", tr, 3.0))

    t, tr = side_by_side(rounds, program_run("navigation.utf8.txt", "b.out", utf8),
                         reference(["iconv", "-f", "GBK", "-t", "UTF-8"], "navigation.out", "iconv.out"))
    rows.append(("(b) navigation, C.UTF-8", t, "iconv of the C output", tr, 1.5))
    same = subprocess.run(["cmp", "-s", p("b.out"), p("iconv.out")]).returncode == 0

    program_run("rewrites.txt", "rewrites.out")()
    t, tr = side_by_side(rounds, program_run("rewrites.txt", "c.out"),
                         reference(["cat"], "rewrites.out", "cat.out"))
    rows.append(("(c) rewrite-heavy session", t, "cat of its output", tr, None))

    t, tr = side_by_side(rounds, program_run("long_line.txt", "d.out"),
                         reference(["wc", "-l"], "long_line.txt", "wc.out"))
    rows.append(("(d) a 200 MB line at the main menu", t, "wc -l of the input", tr, 3.0))

    print(f"\nmedians of {rounds} interleaved rounds; program {program}\n")
    print(f"{'run':36} {'seconds':>8}   {'reference':22} {'seconds':>8} {'ratio':>6} {'limit':>6}")
    for what, t, ref, tr, limit in rows:
        ratio = t / tr
        verdict = "" if limit is None else ("ok" if ratio <= limit else "OVER")
        lim = "" if limit is None else f"{limit:.1f}"
        print(f"{what:36} {t:8.4f}   {ref:22} {tr:8.4f} {ratio:6.2f} {lim:>6}  {verdict}")
    print(f"\nthe UTF-8 session's output is iconv of the C output, byte for byte: {'yes' if same else 'NO'}")
    print(f"navigation: {screens} screens, {size('navigation.txt')} bytes typed,"
          f" {size('navigation.out')} bytes shown")

    if os.access("/usr/bin/time", os.X_OK):
        mib = lambda kib: kib / KIB
        long_line = peak_rss([program], p("long_line.txt"), p("d.out"), c, run_dir)
        long_nav = max(peak_rss([program], p("navigation.txt"), p("a.out"), c, run_dir)
                       for _ in range(3))
        short_nav = max(peak_rss([program], p("short.txt"), p("short.out"), c, run_dir)
                        for _ in range(3))
        print(f"\n(d) peak RSS with the 200 MB line: {mib(long_line):.2f} MiB (limit: under 8 MiB)")
        print(f"(f) peak RSS of the long session {mib(long_nav):.2f} MiB, of a short one"
              f" {mib(short_nav):.2f} MiB: {100.0 * (long_nav - short_nav) / short_nav:+.1f}%"
              f" (limits: under 4 MiB, within 10%)")
    else:
        print("\n(d), (f) peak RSS skipped: GNU time (/usr/bin/time) is not installed")

    if not shutil.which("strace"):
        print("\n(c), (e) system calls skipped: strace is not installed")
        return
    total, _ = strace_counts([program], p("navigation.txt"), p("e.out"), c, run_dir)
    limit = budget(size("navigation.txt"), size("navigation.out"))
    print(f"\n(e) navigation: {total} system calls, {total / screens:.4f} a screen;"
          f" limit 200 + 1 per 16 KiB shown + 1 per 4 KiB typed = {limit}: "
          f"{'ok' if total <= limit else 'OVER'}")
    # The files a run opens before its first screen (its libraries) are no
    # export files.
    with open(p("exit.txt"), "wb") as f:
        f.write(b"5\n")
    _, base_opens = strace_counts([program], p("exit.txt"), p("exit.out"), c, run_dir)
    total, opens = strace_counts([program], p("rewrites.txt"), p("c.out"), c, run_dir)
    files = opens - base_opens
    limit = budget(size("rewrites.txt"), size("rewrites.out"))
    per_file = (total - limit) / files
    print(f"(c) rewrites: {total} system calls, {files} export files opened:"
          f" {per_file:.2f} a file beyond {limit} (limit 8): {'ok' if per_file <= 8 else 'OVER'}")


# The three files into tables with primary keys, and every selection
# checked to name a student and a course: by a query after the import, or
# by foreign keys as each selection comes in (which is how the program's
# loader checks them). Both print the number of selections that name
# neither, 0.
SQLITE_TABLES = """\
CREATE TABLE student(id TEXT PRIMARY KEY, name TEXT, sex TEXT, age TEXT, dept TEXT, class TEXT, contact TEXT);
CREATE TABLE course(id TEXT PRIMARY KEY, name TEXT, property TEXT, period TEXT, credit TEXT, term TEXT, blank TEXT, people TEXT);
"""
SQLITE_IMPORT = """\
.mode tabs
.import --skip 1 student.txt student
.import --skip 1 course.txt course
.import --skip 1 select.txt selection
SELECT count(*) FROM selection WHERE s NOT IN (SELECT id FROM student) OR c NOT IN (SELECT id FROM course);
"""
SQLITE_QUERY_CHECK = (SQLITE_TABLES + "CREATE TABLE selection(s TEXT NOT NULL, c TEXT NOT NULL);\n"
                      + SQLITE_IMPORT)
SQLITE_KEY_CHECK = ("PRAGMA foreign_keys = ON;\n" + SQLITE_TABLES
                    + "CREATE TABLE selection(s TEXT NOT NULL REFERENCES student(id),"
                      " c TEXT NOT NULL REFERENCES course(id));\n" + SQLITE_IMPORT)


def machine_load():
    """The load average over the last minute, and where the system tells it
    the processes running at this moment (this one among them): the
    average lags a load that began a few seconds before."""
    load = f"load {os.getloadavg()[0]:.2f}"
    try:
        with open("/proc/loadavg") as f:
            running = f.read().split()[3].split("/")[0]
        return f"{load}, {running} running"
    except (OSError, IndexError):
        return load


def statistics_while_busy(busy, rounds, statistics_run, start_run, cat_run):
    """(h) with `busy` processes that each keep a core busy (yes into
    /dev/null) running throughout: the statistics less a start beside it,
    and cat of its output, each (median, rounds), and the load average as
    the rounds ended."""
    hogs = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(busy)]
    try:
        time.sleep(1)  # every hog running before the first round
        h, cat = paired_differences(rounds, [(statistics_run, start_run), (cat_run, None)])
        return h, cat, machine_load()
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()


def scale_bench(program, rounds, work):
    """(g)-(k): the program at a million records, against sqlite3 importing
    the same files, cat, the same session on ten records, and one write of
    select.txt."""
    if not shutil.which("sqlite3"):
        print("\n(g)-(k) skipped: sqlite3 is not installed (make bench installs it)")
        return
    subprocess.run([sys.executable, os.path.join(HERE, "scale.py"), work], check=True)
    p = lambda *names: os.path.join(work, *names)
    c = env_for("C")
    big, small, removal = p("big"), p("small"), p("removal")
    for name, script in (("query_check.sql", SQLITE_QUERY_CHECK),
                         ("key_check.sql", SQLITE_KEY_CHECK)):
        with open(p(name), "w") as f:
            f.write(script)
    for name, text in (("exit.txt", "5\n"), ("statistics.txt", "4\n\n5\n"),
                       ("removal.txt", "2\n3\n2\nC00000\n\n4\n5\n")):
        with open(p(name), "w") as f:
            f.write(text)
    resumed = [program, "--resume", "--capacity", "1000000"]

    # The removal rewrites the files: each of its runs starts from a copy,
    # made before its clock starts.
    def removal_run():
        shutil.rmtree(removal, ignore_errors=True)
        shutil.copytree(big, removal)
        return run(resumed, p("removal.txt"), p("j.out"), c, removal)

    # select.txt as the removal leaves it, written once, flushed to the
    # disk and renamed over the old one, timed here without a process start.
    removal_run()
    with open(os.path.join(removal, "select.txt"), "rb") as f:
        after_removal = f.read()
    os.mkdir(p("write"))

    def write_once():
        target = p("write", "select.txt")
        os.sync()  # as for the removal: nothing else waits to be written back
        start = time.perf_counter()
        fd = os.open(target + ".new", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.write(fd, after_removal)
        os.fsync(fd)
        os.close(fd)
        os.rename(target + ".new", target)
        return time.perf_counter() - start, 0

    dangling = [subprocess.run(["sqlite3", ":memory:"], stdin=open(p(script)), capture_output=True,
                               cwd=big, check=True).stdout.decode().split()
                for script in ("query_check.sql", "key_check.sql")]
    run(resumed, p("statistics.txt"), p("statistics.out"), c, big)  # what cat is given

    # (g) is the least of its rounds: on a shared machine the noise only
    # ever adds, and sqlite3's import is long beside it.
    rounds = max(rounds, 11)
    start = lambda: run(resumed, p("exit.txt"), p("g.out"), c, big)
    g, sq, sk = interleaved(rounds, [
        start,
        lambda: run(["sqlite3", ":memory:"], p("query_check.sql"), p("sqlite.out"), c, big),
        lambda: run(["sqlite3", ":memory:"], p("key_check.sql"), p("sqlite.out"), c, big),
    ])
    # (h)-(j) are a few hundredths of a second beside a start of a tenth.
    # (h) is taken less a start run right beside it, as the machine is and
    # again with busy processes beside it. (i) and (j) are timed
    # from the moment their first screen has come (the start is over and the
    # program waits for what is typed) to their end, less the same for a
    # start that exits at once: so both halves of (g) are left out within
    # runs, not taken from another run beside them. Their references are
    # timed the same way from their first screen, on ten records. The
    # medians of the rounds are set side by side.
    paired_rounds = max(2 * rounds + 1, 21)
    after_menu = lambda argv, script, out, cwd: lambda: after_first_screen(
        argv, p(script), p(out), c, cwd)
    exit_after_menu = after_menu(resumed, "exit.txt", "g.out", big)

    def removal_after_menu():
        shutil.rmtree(removal, ignore_errors=True)
        shutil.copytree(big, removal)
        os.sync()  # the copy's own write-back is no part of the removal's flushes
        return after_first_screen(resumed, p("removal.txt"), p("j.out"), c, removal)

    h, cat, i, ten, i10, ten10, j, w = paired_differences(paired_rounds, [
        (lambda: run(resumed, p("statistics.txt"), p("h.out"), c, big), start),
        (lambda: run(["cat"], p("statistics.out"), p("cat.out"), c, work), None),
        (after_menu(resumed, "lookups_big.txt", "i.out", big), exit_after_menu),
        (after_menu([program, "--resume"], "lookups_small.txt", "ten.out", small), None),
        (after_menu(resumed, "lookups_big_x10.txt", "i.out", big), exit_after_menu),
        (after_menu([program, "--resume"], "lookups_small_x10.txt", "ten.out", small), None),
        (removal_after_menu, exit_after_menu),
        (write_once, None),
    ])
    load = machine_load()
    # (h) once more with one busy process per two cores running throughout,
    # as on a machine that others share.
    busy = max(1, (os.cpu_count() or 2) // 2)
    h_busy, cat_busy, busy_load = statistics_while_busy(
        busy, paired_rounds, lambda: run(resumed, p("statistics.txt"), p("h.out"), c, big), start,
        lambda: run(["cat"], p("statistics.out"), p("cat.out"), c, work))
    rows = [
        ("(g) start at 1,110,000 records", (g, None), "sqlite3, query check", (sq, None), 0.1, ""),
        ("(g) the same", (g, None), "sqlite3, foreign keys", (sk, None), 0.1, ""),
        ("(h) statistics, less (g)", h, "cat of its output", cat, 2.0, load),
        (f"(h) the same, {busy} busy processes", h_busy, "cat of its output", cat_busy, 2.0,
         busy_load),
        ("(i) 10,000 lookup screens, less (g)", i, "the same on ten", ten, 1.5, ""),
        ("(i) 100,000 of them, less (g)", i10, "the same on ten", ten10, 1.5, ""),
        ("(j) removal of a course, less (g)", j, "select.txt written once", w, 3.0, ""),
    ]
    print(f"\nthe scale runs: (g) the least of {rounds} interleaved rounds; (h)-(j) the medians"
          f" of {paired_rounds} rounds, (h) of 1,000,000 selections less a start (g) run beside it, (i) and (j) from"
          f" their first screen to their end less the same for an exit at once; in brackets the middle half of the rounds' ratios")
    print(f"{'run':36} {'seconds':>8}   {'reference':22} {'seconds':>8} {'ratio':>6} {'limit':>6}")
    for what, (t, ts), ref, (tr, trs), limit, note in rows:
        ratio = t / tr
        spread = ""
        if ts is not None:
            low, high = middle_half([a / b for a, b in zip(ts, trs)])
            spread = f"  [{low:.2f}-{high:.2f}]"
        print(f"{what:36} {t:8.4f}   {ref:22} {tr:8.4f} {ratio:6.2f} {limit:6.1f}  "
              f"{'ok' if ratio <= limit else 'OVER'}{spread}{'  ' + note if note else ''}")
    print(f"(h) load: the machine's load average over the last minute and the processes"
          f" running as its rounds ended; {os.cpu_count()} cores")
    print(f"(g) start alone {g:.4f} s; (i) is also timed ten times as long")
    print(f"sqlite3 found {' and '.join(d[0] if d else '?' for d in dangling)} selections naming"
          f" no student or course; statistics shown: {os.path.getsize(p('statistics.out'))} bytes;"
          f" select.txt after the removal: {len(after_removal)} bytes")
    if os.access("/usr/bin/time", os.X_OK):
        mib = lambda kib: kib / KIB
        start_rss = max(peak_rss(resumed, p("exit.txt"), p("g.out"), c, big) for _ in range(3))
        stat_rss = max(peak_rss(resumed, p("statistics.txt"), p("h.out"), c, big)
                       for _ in range(3))
        print(f"(k) peak RSS of (g) {mib(start_rss):.2f} MiB, of (h) {mib(stat_rss):.2f} MiB"
              f" (limit 64 MiB): {'ok' if max(start_rss, stat_rss) <= 64 * KIB else 'OVER'}")
    else:
        print("(k) peak RSS skipped: GNU time (/usr/bin/time) is not installed")


if __name__ == "__main__":
    main()
