#!/usr/bin/env python3
"""The --database store at an office's size, against the sqlite3 program
and against --resume on the same records.

  database.py PROGRAM [ROUNDS] [STUDENTS]

Writes STUDENTS students (999,999 by default), a tenth as many courses
plus one, and as many selections as students, in which the first student
has 1,000 selections and the first course 100,000; imports them into a file
database of capacity 1,000,000; and then, in interleaved rounds, each on a
fresh copy of the database copied before its clock starts, times:

- each change (an entry of one student, a choice, a key edit of the first
  student and of the first course, the removal of each) within its own run:
  from the screen's first output (the entry's column titles, the choice's
  first prompt, the edit or removal screen's prompt, which the list of
  records comes before) to its confirmation, the program typed into
  through a pipe as a clerk would; against the sqlite3 program on a copy
  in the same schema, typed into the same way, from the moment it has
  opened the database and set the same pragmas to the answer after the
  change's statements, each change one transaction (one INSERT for an
  entry or a choice, one UPDATE for an edit, its selections following the
  key, one DELETE for a removal, its selections going by the cascade);
  limit 2 times;
- each screen that only shows (the student and course lists, the
  statistics, a lookup by key and by name of each table), from the keys
  that open it to its last text, in a --database run and a --resume run
  of the same records; limit 1.5 times;
- the start to the main menu of both; limit 1.5 times;
- peak memory of a --database session that makes each change once and
  lists the students, against a --resume start; limit 1.2 times;
- --import and --export against sqlite3's .import of the same three files
  into the schema and its .mode tabs output of the tables (limit 2 times),
  and their peak memory against a --resume start (limit: 8 MiB more).

Every figure is a median over the rounds; ratios are of medians measured in
this one run.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import scale  # noqa: E402

PRAGMAS = ("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
           "PRAGMA busy_timeout=5000;")
CAPACITY = ["--capacity", "1000000"]
# The sessions are typed in GBK, as the C locale takes them.
ENV = dict(os.environ, LC_ALL="C")
MIB = 1024

MAIN_MENU = "请选择你要进行的操作"
LIST_MENU = "选择要进行的操作："
PAUSE = "请按任意键继续. . ."
DONE = "修改成功！"
STUDENT_EDIT_PROMPT = "输入需要编辑的学生的学号："
COURSE_EDIT_PROMPT = "输入需要编辑的课程号："
ENTRY_TITLES = "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\n"
ENTERED = "录入成功，继续录入"
CHOICE_PROMPT = "请输入选课人学号："
CHOSEN = "录入成功!"


def gbk(text):
    return text.encode("gbk")


def selections(students, courses):
    """The first student chooses 1,000 courses, the first course is chosen
    by 100,000 students, and the rest spread over the others, as many
    selections as students in all."""
    first_student = min(1000, courses - 1)
    first_course = min(100_000, students - 1)
    for k in range(first_student):
        yield 0, 1 + k
    for s in range(1, first_course + 1):
        yield s, 0
    s = 1
    for k in range(students - first_student - first_course):
        yield s, 1 + (s * 7 + k) % (courses - 1)
        s = s % (students - 1) + 1


def write_files(where, students, courses):
    os.makedirs(where, exist_ok=True)
    crlf = scale.CRLF
    with open(os.path.join(where, "student.txt"), "wb") as f:
        f.write(gbk("学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式" + crlf))
        f.write(gbk("".join(scale.student_line(n) + crlf for n in range(students))))
    with open(os.path.join(where, "course.txt"), "wb") as f:
        f.write(gbk("代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数" + crlf))
        f.write(gbk("".join(scale.course_line(n) + crlf for n in range(courses))))
    with open(os.path.join(where, "select.txt"), "wb") as f:
        f.write(gbk("学号\t课程号" + crlf))
        f.write(gbk("".join(f"{scale.student_key(s)}\t{scale.course_key(c)}{crlf}"
                            for s, c in selections(students, courses))))


class Run:
    """A program on pipes, typed into one part at a time, its output read
    as it comes and searched for marker texts."""

    def __init__(self, argv, cwd):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     cwd=cwd, env=ENV)
        self.seen = b""

    def type(self, text):
        self.proc.stdin.write(text if isinstance(text, bytes) else gbk(text))
        self.proc.stdin.flush()

    def wait_for(self, marker, times=1):
        """Reads until the marker has come, `times` times, after what was
        seen before; only the tail that could hold it is kept between reads."""
        marker = gbk(marker)
        for _ in range(times):
            while marker not in self.seen:
                chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
                if not chunk:
                    raise RuntimeError(f"the run ended before {marker.decode('gbk')!r}")
                self.seen = self.seen[-len(marker):] + chunk
            self.seen = self.seen[self.seen.index(marker) + len(marker):]

    def timed(self, text, marker, times=1):
        start = time.perf_counter()
        self.type(text)
        self.wait_for(marker, times)
        return time.perf_counter() - start

    def finish(self, text=b""):
        try:
            self.type(text)
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        while os.read(self.proc.stdout.fileno(), 1 << 20):
            pass
        return self.proc.wait()


def program_change(program, db, work, change):
    """One change in a run of its own: the seconds from the screen's first
    output to its confirmation."""
    before, first_output, typed, confirmation, after = change
    r = Run([program, "-d", db], work)
    r.wait_for(MAIN_MENU)
    r.type(before)
    r.wait_for(first_output)
    seconds = r.timed(typed, confirmation)
    status = r.finish(after)
    if status != 0:
        sys.exit(f"a --database run ended with status {status}")
    return seconds


def sqlite3_change(db, work, sql):
    """The change's statements in sqlite3, in one transaction, from the
    moment it has opened the database and set the pragmas to its answer."""
    r = Run(["stdbuf", "-o0", "sqlite3", db], work)
    r.type(PRAGMAS + " SELECT 'ready';\n")
    r.wait_for("ready")
    seconds = r.timed("BEGIN IMMEDIATE; " + sql + " COMMIT; SELECT 'done';\n", "done")
    status = r.finish()
    if status != 0:
        sys.exit(f"sqlite3 ended with status {status}")
    return seconds


def shown(argv, cwd, before, typed, marker, times):
    """A screen that only shows, `times` times over: the seconds from the
    keys that open it first to its last text the last time."""
    r = Run(argv, cwd)
    r.wait_for(MAIN_MENU)
    if before:
        r.type(before)
    seconds = r.timed(typed, marker, times)
    r.finish("\n5\n5\n5\n")
    return seconds


def start_seconds(argv, cwd):
    start = time.perf_counter()
    r = Run(argv, cwd)
    r.wait_for(MAIN_MENU)
    seconds = time.perf_counter() - start
    r.finish("5\n")
    return seconds


def timed_run(argv, stdin_bytes, cwd):
    start = time.perf_counter()
    out = subprocess.run(argv, input=stdin_bytes, cwd=cwd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, check=False, env=ENV)
    if out.returncode != 0:
        sys.exit(f"{argv[0]} ended with status {out.returncode}")
    return time.perf_counter() - start


def peak_kib(argv, stdin_bytes, cwd):
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, input=stdin_bytes, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False, env=ENV)
    return int(out.stderr.decode().strip().splitlines()[-1])


def remove_database(path):
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    students = int(sys.argv[3]) if len(sys.argv) > 3 else 999_999
    courses = max(1002, students // 10 + 1)
    if not shutil.which("sqlite3") or not shutil.which("stdbuf"):
        print("database bench skipped: sqlite3 or stdbuf is not installed")
        return
    work = tempfile.mkdtemp(prefix="database-bench.", dir=os.environ.get("BENCH_DIR"))
    try:
        run_bench(program, rounds, students, courses, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def verdict(ratio, limit):
    return "ok" if ratio <= limit else "OVER"


def run_bench(program, rounds, students, courses, work):
    files = os.path.join(work, "files")
    write_files(files, students, courses)
    db = os.path.join(work, "office.db")
    subprocess.run([program, "-d", db, "--import", files] + CAPACITY, check=True,
                   stdout=subprocess.DEVNULL, env=ENV)
    print(f"\ndatabase bench: {students} students, {courses} courses, {students} selections"
          f" (the first student has 1,000, the first course 100,000), capacity 1,000,000,"
          f" medians of {rounds} interleaved rounds; {os.cpu_count()} cores,"
          f" load {os.getloadavg()[0]:.2f}")
    med = statistics.median
    copy = os.path.join(work, "copy.db")

    def fresh():
        remove_database(copy)
        shutil.copyfile(db, copy)
        os.sync()

    s0, c0, s1 = scale.student_key(0), scale.course_key(0), scale.student_key(1)
    new_student = "SNEW1 新 男 20 计算机 一班 13800000"
    blob = lambda t: "X'" + gbk(t).hex() + "'"  # noqa: E731
    # name: (typed before the screen, the screen's first output, the change
    # typed, its confirmation, typed after it), and the sqlite3 statement.
    changes = {
        "entry of one student": (("1\n1\n", ENTRY_TITLES, new_student + "\n", ENTERED, "n\n5\n"),
                                 "INSERT INTO student (stu_ID, stu_name, sex, age, collage, grade,"
                                 " contact) VALUES (" + ", ".join(blob(v) for v in new_student.split())
                                 + ");"),
        "choice": (("3\n", CHOICE_PROMPT, f"{s1}\n{c0}\n", CHOSEN, "\n5\n"),
                   f"INSERT INTO selection (student, course) SELECT s.seq, c.seq FROM student s,"
                   f" course c WHERE s.stu_ID = {blob(s1)} AND c.course_ID = {blob(c0)};"),
        "student key edit (1,000 selections)": (
            ("1\n3\n1\n", STUDENT_EDIT_PROMPT, f"{s0}\nSX000000 张三 男 18 计算机 0班 13800000\n",
             DONE, "\n4\n5\n"),
            f"UPDATE student SET stu_ID = {blob('SX000000')}, stu_name = {blob('张三')}, sex = "
            f"{blob('男')}, age = {blob('18')}, collage = {blob('计算机')}, grade = {blob('0班')},"
            f" contact = {blob('13800000')} WHERE stu_ID = {blob(s0)};"),
        "course key edit (100,000 selections)": (
            ("2\n3\n1\n", COURSE_EDIT_PROMPT, f"{c0}\nCX0000 课程00 必修 64 4 2024春\n", DONE,
             "\n4\n5\n"),
            f"UPDATE course SET course_ID = {blob('CX0000')}, course_name = {blob('课程00')},"
            f" property = {blob('必修')}, period = {blob('64')}, credit = {blob('4')}, time ="
            f" {blob('2024春')} WHERE course_ID = {blob(c0)};"),
        "student removal (1,000 selections)": (
            ("1\n3\n2\n", STUDENT_EDIT_PROMPT, f"{s0}\n", DONE, "\n4\n5\n"),
            f"DELETE FROM student WHERE stu_ID = {blob(s0)};"),
        "course removal (100,000 selections)": (
            ("2\n3\n2\n", COURSE_EDIT_PROMPT, f"{c0}\n", DONE, "\n4\n5\n"),
            f"DELETE FROM course WHERE course_ID = {blob(c0)};"),
    }
    times = {name: [] for name in changes}
    refs = {name: [] for name in changes}
    for r in range(rounds):
        for name, (change, sql) in (list(changes.items())[::1 if r % 2 == 0 else -1]):
            pair = [(times, lambda: program_change(program, copy, work, change)),
                    (refs, lambda: sqlite3_change(copy, work, sql))]
            for into, f in pair[::1 if r % 2 == 0 else -1]:
                fresh()
                into[name].append(f())
    print(f"{'change':40} {'--database':>11} {'sqlite3':>9} {'ratio':>6} limit")
    for name in changes:
        t, ref = med(times[name]), med(refs[name])
        print(f"{name:40} {t * 1000:8.2f} ms {ref * 1000:6.2f} ms {t / ref:6.2f} 2.0"
              f"  {verdict(t / ref, 2.0)}")

    # The screens that only show, and the start.
    database, resumed = [program, "-d", db], [program, "--resume"] + CAPACITY
    # A lookup is a few microseconds beside a round trip through the pipes:
    # a lookup by key is timed a hundred times over in its run, from its menu.
    lookups = 100

    def looked_up(menu, how, keys):
        screens = [f"2\n{how}\n{key}\n" for key in keys]
        return (menu, "\n".join(screens), PAUSE, len(screens))

    def spread(key, n):
        return [key((k * 7919) % n) for k in range(lookups)]

    showing = {
        "student list": (None, "1\n3\n", LIST_MENU, 1),
        "course list": (None, "2\n3\n", LIST_MENU, 1),
        "statistics": (None, "4\n", PAUSE, 1),
        f"{lookups} students by key": looked_up("1\n", 1, spread(scale.student_key, students)),
        "student by name (none has it)": looked_up("1\n", 2, ["无此人"]),
        f"{lookups} courses by key": looked_up("2\n", 1, spread(scale.course_key, courses)),
        "course by name (none has it)": looked_up("2\n", 2, ["无此课"]),
    }
    db_times = {name: [] for name in showing}
    resume_times = {name: [] for name in showing}
    db_starts, resume_starts = [], []
    for r in range(rounds):
        order = [(db_starts, database, work), (resume_starts, resumed, files)]
        for into, argv, cwd in order[::1 if r % 2 == 0 else -1]:
            into.append(start_seconds(argv, cwd))
        for name, (before, typed, marker, times) in showing.items():
            order = [(db_times, database, work), (resume_times, resumed, files)]
            for into, argv, cwd in order[::1 if r % 2 == 0 else -1]:
                into[name].append(shown(argv, cwd, before, typed, marker, times))
    print(f"{'screen':40} {'--database':>11} {'--resume':>11} {'ratio':>6} limit")
    for name in showing:
        t, ref = med(db_times[name]), med(resume_times[name])
        print(f"{name:40} {t * 1000:8.2f} ms {ref * 1000:8.2f} ms {t / ref:6.2f} 1.5"
              f"  {verdict(t / ref, 1.5)}")
    t, ref = med(db_starts), med(resume_starts)
    print(f"{'start to the main menu':40} {t * 1000:8.2f} ms {ref * 1000:8.2f} ms {t / ref:6.2f} 1.5"
          f"  {verdict(t / ref, 1.5)}")

    # Import and export against sqlite3's own.
    imp, exp, ref_imp, ref_exp = [], [], [], []
    out_dir = os.path.join(work, "out")
    target = os.path.join(work, "again.db")
    ref = os.path.join(work, "ref.db")
    remove_database(ref)
    shutil.copyfile(db, ref)
    subprocess.run(["sqlite3", ref, "DELETE FROM selection; DELETE FROM student; "
                    "DELETE FROM course; VACUUM;"], check=True)
    empty_schema = os.path.join(work, "empty.db")
    shutil.copyfile(ref, empty_schema)
    cast = lambda cols: ", ".join(f"CAST({c} AS BLOB)" for c in cols)  # noqa: E731
    script = (PRAGMAS + "\n.mode tabs\n"
              "CREATE TEMP TABLE si (a, b, c, d, e, f, g);\n"
              "CREATE TEMP TABLE ci (a, b, c, d, e, f, g, h);\n"
              "CREATE TEMP TABLE sk (s, c);\n"
              f".import --skip 1 {files}/student.txt si\n"
              f".import --skip 1 {files}/course.txt ci\n"
              f".import --skip 1 {files}/select.txt sk\n"
              "BEGIN;\n"
              "INSERT INTO student (stu_ID, stu_name, sex, age, collage, grade, contact) "
              f"SELECT {cast('abcdefg')} FROM si;\n"
              "INSERT INTO course (course_ID, course_name, property, period, credit, time) "
              f"SELECT {cast('abcdef')} FROM ci;\n"
              "INSERT INTO selection (student, course) SELECT s.seq, c.seq FROM sk "
              "JOIN student s ON s.stu_ID = CAST(sk.s AS BLOB) "
              "JOIN course c ON c.course_ID = CAST(sk.c AS BLOB);\n"
              "COMMIT;\n")
    tabs = (".mode tabs\nSELECT * FROM student;\nSELECT * FROM course;\n"
            "SELECT * FROM selection_keys;\n")
    for r in range(rounds):
        def program_import():
            remove_database(target)
            return timed_run([program, "-d", target, "--import", files] + CAPACITY, b"", work)

        def sqlite3_import():
            remove_database(ref)
            shutil.copyfile(empty_schema, ref)
            return timed_run(["sqlite3", ref], script.encode(), work)

        def program_export():
            shutil.rmtree(out_dir, ignore_errors=True)
            os.mkdir(out_dir)
            return timed_run([program, "-d", db, "--export", out_dir], b"", work)

        def sqlite3_export():
            return timed_run(["sqlite3", db], tabs.encode(), work)

        for into, f in [(imp, program_import), (ref_imp, sqlite3_import), (exp, program_export),
                        (ref_exp, sqlite3_export)][::1 if r % 2 == 0 else -1]:
            into.append(f())
    print(f"{'--import':40} {med(imp):8.2f} s  sqlite3 .import {med(ref_imp):.2f} s, ratio"
          f" {med(imp) / med(ref_imp):.2f}, limit 2.0  {verdict(med(imp) / med(ref_imp), 2.0)}")
    print(f"{'--export':40} {med(exp):8.2f} s  sqlite3 .mode tabs {med(ref_exp):.2f} s, ratio"
          f" {med(exp) / med(ref_exp):.2f}, limit 2.0  {verdict(med(exp) / med(ref_exp), 2.0)}")

    if not os.path.exists("/usr/bin/time"):
        print("peak memory skipped: GNU time (/usr/bin/time) is not installed")
        return
    # Each change once, the removals of the records the edits renamed.
    session = ("1\n1\n" + new_student + "\nn\n" + f"3\n{s1}\n{c0}\n\n"
               + f"1\n3\n1\n{s0}\nSX000000 张三 男 18 计算机 0班 13800000\n\n4\n"
               + f"2\n3\n1\n{c0}\nCX0000 课程00 必修 64 4 2024春\n\n4\n"
               + "1\n3\n2\nSX000000\n\n4\n" + "2\n3\n2\nCX0000\n\n4\n"
               + "1\n3\n3\n4\n5\n")
    fresh()
    db_peak = peak_kib([program, "-d", copy], gbk(session), work)
    resume_peak = max(peak_kib(resumed, b"5\n", files) for _ in range(3))
    remove_database(target)
    import_peak = peak_kib([program, "-d", target, "--import", files] + CAPACITY, b"", work)
    shutil.rmtree(out_dir, ignore_errors=True)
    os.mkdir(out_dir)
    export_peak = peak_kib([program, "-d", db, "--export", out_dir], b"", work)
    print(f"peak memory: a --resume start {resume_peak / MIB:.1f} MiB; a --database session of"
          f" each change and the student list {db_peak / MIB:.1f} MiB, ratio"
          f" {db_peak / resume_peak:.2f}, limit 1.2  {verdict(db_peak / resume_peak, 1.2)}")
    for what, peak in (("--import", import_peak), ("--export", export_peak)):
        more = (peak - resume_peak) / MIB
        print(f"peak memory of {what} {peak / MIB:.1f} MiB: {more:+.1f} MiB, limit +8 MiB"
              f"  {verdict(more, 8)}")


if __name__ == "__main__":
    main()
