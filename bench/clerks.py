#!/usr/bin/env python3
"""Sixteen clerks at once on one database, against one clerk alone.

  clerks.py PROGRAM ROUNDS sqlite [URI URI_BIG]

On 100,000 students (10,000 courses, 100,000 selections), for SQLite (a
file on disk) and, given a URI, for PostgreSQL: each clerk is a run of the
program on pipes that makes changes one after another, an entry of a
student and a choice in turn, each line typed as soon as its screen has
been shown. A change's time runs from the line that completes it to its
confirmation. In interleaved rounds, one clerk alone and then sixteen at
once each make CHANGES changes; printed are the median and the 99th
percentile of a change's time, and the changes per second of all clerks
together, each against one clerk alone, with the machine's core count.

Then, on 1,000,000 students (URI_BIG for PostgreSQL), the cost of bringing
a run up to date after one entry, one choice, one edit and one removal by
another run: the time of the run's next screen (a menu) after the other's
change less the same screen with nothing changed, medians over repeats;
a removal beside the time the removal took the run that made it.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import multiprocessing
import time

sys.path.insert(0, os.path.dirname(__file__))
import scale  # noqa: E402

ENV = dict(os.environ, LC_ALL="C")
CHANGES = 120
CLERKS = 16
MENU = "请输入：".encode("gbk")
ENTRY_TITLES = "联系方式\n".encode("gbk")
ENTRY_QUESTION = "返回上一级请按任意键：".encode("gbk")
STUDENT_PROMPT = "请输入选课人学号：".encode("gbk")
COURSE_PROMPT = "请输入选修课程号：".encode("gbk")
PAUSE = "请按任意键继续. . .".encode("gbk")
LIST_MENU = "选择要进行的操作：".encode("gbk")
KEY_PROMPT = "输入需要编辑的学生的学号：".encode("gbk")
BEFORE_CHANGE = "请依次输入修改值：\n\t".encode("gbk")


class Run:
    """The program on pipes, answered screen by screen."""

    def __init__(self, program, target, cwd):
        self.p = subprocess.Popen([program, "--database", target, "--capacity", "1000000"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, cwd=cwd, env=ENV, bufsize=0)
        self.seen = b""
        self.wait(MENU)

    def send(self, line):
        self.seen = b""
        self.p.stdin.write(line.encode("gbk") + b"\n")

    def wait(self, *tails):
        while True:
            for k, t in enumerate(tails):
                if self.seen.endswith(t):
                    return k
            chunk = os.read(self.p.stdout.fileno(), 1 << 20)
            if not chunk:
                raise RuntimeError("the run ended: " + self.seen[-300:].decode("gbk", "replace"))
            self.seen += chunk

    def leave(self):
        self.send("5")
        self.p.stdin.close()
        self.p.wait()

    # A change's time: from its last line to its confirmation.
    def enter(self, key):
        self.send("1")
        self.wait(MENU)
        self.send("1")
        self.wait(ENTRY_TITLES)
        t = time.perf_counter()
        self.send(f"{key} 新 男 20 计算机 一班 13800000")
        self.wait(ENTRY_QUESTION)
        spent = time.perf_counter() - t
        self.send("n")
        self.wait(MENU)
        return spent

    def choose(self, student, course):
        self.send("3")
        self.wait(STUDENT_PROMPT)
        self.send(student)
        self.wait(COURSE_PROMPT)
        t = time.perf_counter()
        self.send(course)
        self.wait(PAUSE)
        spent = time.perf_counter() - t
        self.send("")
        self.wait(MENU)
        return spent

    def edit(self, key, new_key):
        self.send("1"); self.wait(MENU)
        self.send("3"); self.wait(LIST_MENU)
        self.send("1"); self.wait(KEY_PROMPT)
        self.send(key); self.wait(BEFORE_CHANGE)
        t = time.perf_counter()
        self.send(f"{new_key} 改 男 20 计算机 一班 13800000")
        self.wait(PAUSE)
        spent = time.perf_counter() - t
        self.send(""); self.wait(MENU)
        self.send("4"); self.wait(MENU)
        return spent

    def remove(self, key):
        self.send("1"); self.wait(MENU)
        self.send("3"); self.wait(LIST_MENU)
        self.send("2"); self.wait(KEY_PROMPT)
        t = time.perf_counter()
        self.send(key)
        self.wait(PAUSE)
        spent = time.perf_counter() - t
        self.send(""); self.wait(MENU)
        self.send("4"); self.wait(MENU)
        return spent

    # The next screen: the student menu and back, each a look first.
    def next_screen(self):
        t = time.perf_counter()
        self.send("1")
        self.wait(MENU)
        spent = time.perf_counter() - t
        self.send("4")
        self.wait(MENU)
        return spent


def clerk_changes(program, target, work, tag, changes, out, courses, start_gate):
    run = Run(program, target, work)
    start_gate.wait()
    times = []
    for n in range(changes):
        if n % 2 == 0:
            times.append(run.enter(f"{tag}{n:04d}"))  # 8 bytes, the key's width
        else:
            times.append(run.choose(f"{tag}{n - 1:04d}", scale.course_key(n % courses)))
    run.leave()
    out.put(times)


def one_load(program, target, work, clerks, tag, courses):
    """clerks runs at once: every change's time, and the seconds all took.

    Each run is typed into by a process of its own: one Python process
    typing for all sixteen would itself be the limit on the changes per
    second, at about what one run makes alone."""
    gate = multiprocessing.Barrier(clerks + 1)
    out = multiprocessing.Queue()
    drivers = [multiprocessing.Process(target=clerk_changes,
                                       args=(program, target, work, f"{tag}{k:02d}"[-4:], CHANGES,
                                             out, courses, gate)) for k in range(clerks)]
    for d in drivers:
        d.start()
    gate.wait()
    t0 = time.perf_counter()
    times = []
    for _ in drivers:
        times += out.get()
    spent = time.perf_counter() - t0
    for d in drivers:
        d.join()
        if d.exitcode != 0:
            sys.exit(f"a clerk's driver failed with status {d.exitcode}")
    return times, spent


def p99(values):
    s = sorted(values)
    return s[min(len(s) - 1, int(len(s) * 0.99))]


def prepare(program, target, work, students):
    files = os.path.join(work, f"files{students}")
    if not os.path.isdir(files):
        scale.write_files(files, students, max(10, students // 10), students)
    subprocess.run([program, "-d", target, "--import", files, "--capacity", "1000000"],
                   check=True, stdout=subprocess.DEVNULL, env=ENV)


def load_figures(program, name, target, work, rounds, students):
    courses = max(10, students // 10)
    prepare(program, target, work, students)
    alone, together = [], []
    alone_rate, together_rate = [], []
    for r in range(rounds):
        t, s = one_load(program, target, work, 1, f"A{r}", courses)
        alone += t
        alone_rate.append(len(t) / s)
        t, s = one_load(program, target, work, CLERKS, f"B{r}", courses)
        together += t
        together_rate.append(len(t) / s)
    med = statistics.median
    m1, m16, q16 = med(alone), med(together), p99(together)
    r1, r16 = med(alone_rate), med(together_rate)
    print(f"  {name}: one clerk alone: median {m1 * 1000:.2f} ms, p99 {p99(alone) * 1000:.2f} ms,"
          f" {r1:.0f} changes/s")
    print(f"  {name}: {CLERKS} clerks at once: median {m16 * 1000:.2f} ms, p99 {q16 * 1000:.2f} ms"
          f" ({q16 / m1:.1f}x one clerk's median; goal <= 20x), {r16:.0f} changes/s"
          f" ({r16 / r1:.2f}x one clerk's)")


def catch_up_figures(program, name, target, work, repeats):
    students = 1_000_000
    prepare(program, target, work, students - 1)
    watcher = Run(program, target, work)
    other = Run(program, target, work)
    med = statistics.median
    base, costs = [], {"entry": [], "choice": [], "edit": [], "removal": []}
    removal_own = []
    for n in range(repeats):
        base.append(watcher.next_screen())
        other.enter(f"Z{n:06d}")
        costs["entry"].append(watcher.next_screen())
        base.append(watcher.next_screen())
        other.choose(f"Z{n:06d}", scale.course_key(1))
        costs["choice"].append(watcher.next_screen())
        base.append(watcher.next_screen())
        other.edit(f"Z{n:06d}", f"Y{n:06d}")
        costs["edit"].append(watcher.next_screen())
        base.append(watcher.next_screen())
        removal_own.append(other.remove(scale.student_key(n + 2)))
        costs["removal"].append(watcher.next_screen())
    b = med(base)
    parts = [f"{k} {(med(v) - b) * 1000:.2f} ms" for k, v in costs.items()]
    print(f"  {name}: bringing a run of {students - 1} students up to date after another's change"
          f" (its next screen less one with nothing new, {b * 1000:.2f} ms): " + ", ".join(parts) +
          f"; the removal itself took its run {med(removal_own) * 1000:.2f} ms")
    watcher.leave()
    other.leave()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2])
    targets = sys.argv[3:]
    work = tempfile.mkdtemp(prefix="clerks-bench.", dir=os.environ.get("BENCH_DIR"))
    print(f"clerks bench: {CLERKS} clerks at once against one alone, {CHANGES} changes each a"
          f" round, {rounds} rounds, 100000 students; {os.cpu_count()} cores,"
          f" load {os.getloadavg()[0]:.2f}")
    try:
        load_figures(program, "SQLite", os.path.join(work, "office.db"), work, rounds, 100_000)
        if len(targets) >= 3:
            load_figures(program, "PostgreSQL", targets[1], work, rounds, 100_000)
        catch_up_figures(program, "SQLite", os.path.join(work, "big.db"), work, 15)
        if len(targets) >= 3:
            catch_up_figures(program, "PostgreSQL", targets[2], work, 15)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
