#!/usr/bin/env python3
"""The saves of a resumed run at a million records: what they cost in
memory and time against the start and the choice.

  kept_saves.py PROGRAM [ROUNDS]

At 999,999 students, 100,000 courses and 999,999 selections, with a
capacity of 1,000,000 (so that one entry and one choice still fit):

(p) peak memory of a key edit of a student, whose save rewrites
    student.txt and select.txt, against the peak of a start of the same
    records: the saves write their content in pieces as it is made, so the
    edit may take at most 8 MiB more than the start;
(q) an entry of one student, timed from the entry screen's first output to
    the main menu after it, against a choice, timed from the choice
    screen's first output to its confirmation: an entry whose appends all
    went in leaves out the rewrite of the whole file, and then costs about
    what a choice does (limit: 1.5 times). Each round starts from a fresh
    copy of the files, and the medians of the rounds are compared.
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
sys.path.insert(0, HERE)
import scale  # noqa: E402  (the scale runs' lines)

STUDENTS = 999_999
COURSES = 100_000
SELECTIONS = 999_999
CAPACITY = "1000000"


def gbk(text):
    return text.encode("gbk")


def fresh_copy(base, d):
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(base, d)
    os.sync()


class Run:
    """The program on pipes, typed into one part at a time."""

    def __init__(self, program, cwd):
        self.proc = subprocess.Popen([program, "--resume", "--capacity", CAPACITY],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=cwd,
                                     env=dict(os.environ, LC_ALL="C"))
        self.seen = b""

    def type(self, text):
        self.proc.stdin.write(gbk(text))
        self.proc.stdin.flush()

    def wait_for(self, marker):
        """Reads until the marker has come, after what was seen before."""
        marker = gbk(marker)
        while marker not in self.seen:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not chunk:
                raise RuntimeError(f"the run ended before {marker!r}")
            self.seen += chunk
        self.seen = self.seen[self.seen.index(marker) + len(marker):]

    def finish(self, text):
        self.type(text)
        self.proc.stdin.close()
        while os.read(self.proc.stdout.fileno(), 1 << 16):
            pass
        return self.proc.wait()


MAIN_MENU = "请选择你要进行的操作"


def timed_entry(program, d):
    r = Run(program, d)
    r.wait_for(MAIN_MENU)
    r.type("1\n1\n")
    r.wait_for("学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\n")
    start = time.perf_counter()
    r.type("S9999999 a m 19 cs c1 101\nn\n")
    r.wait_for(MAIN_MENU)
    seconds = time.perf_counter() - start
    assert r.finish("5\n") == 0
    return seconds


def timed_choice(program, d):
    r = Run(program, d)
    r.wait_for(MAIN_MENU)
    r.type("3\n")
    r.wait_for("请输入选课人学号：")
    start = time.perf_counter()
    r.type(f"{scale.student_key(5)}\n{scale.course_key(7)}\n")
    r.wait_for("录入成功!")
    seconds = time.perf_counter() - start
    assert r.finish("\n5\n") == 0
    return seconds


def peak_kib(program, d, typed):
    report = os.path.join(d, "..", "rss.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, program, "--resume",
                    "--capacity", CAPACITY], input=gbk(typed), stdout=subprocess.DEVNULL,
                   cwd=d, check=True, env=dict(os.environ, LC_ALL="C"))
    return int(open(report).read().split()[-1])


def main():
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    work = tempfile.mkdtemp(prefix="kept-saves-", dir=os.environ.get("BENCH_DIR"))
    try:
        base = os.path.join(work, "base")
        scale.write_files(base, STUDENTS, COURSES, SELECTIONS)
        d = os.path.join(work, "run")

        if os.path.exists("/usr/bin/time"):
            starts, edits = [], []
            edit = ("1\n3\n1\n" + scale.student_key(3) + "\n"
                    "S9000003 a m 19 cs c1 101\n\n4\n5\n")
            for _ in range(3):
                fresh_copy(base, d)
                starts.append(peak_kib(program, d, "5\n"))
                fresh_copy(base, d)
                edits.append(peak_kib(program, d, edit))
            start, edited = max(starts), max(edits)
            print(f"(p) peak RSS of a student key edit {edited / 1024:.2f} MiB, of a start"
                  f" {start / 1024:.2f} MiB: {(edited - start) / 1024:+.2f} MiB (limit: +8 MiB)")
        else:
            print("(p) skipped: GNU time (/usr/bin/time) is not installed")

        entries, choices = [], []
        for k in range(rounds):
            for which in ((timed_entry, entries), (timed_choice, choices))[:: 1 if k % 2 else -1]:
                fresh_copy(base, d)
                which[1].append(which[0](program, d))
        entry, choice = statistics.median(entries), statistics.median(choices)
        print(f"(q) an entry of one student {entry * 1000:.2f} ms, a choice {choice * 1000:.2f} ms"
              f" (medians of {rounds} interleaved rounds): ratio {entry / choice:.2f} (limit: 1.5)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
