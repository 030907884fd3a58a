#!/usr/bin/env python3
"""The --database store at an office's size, against the sqlite3 program.

  database.py PROGRAM [ROUNDS] [STUDENTS]

Writes STUDENTS students (999,999 by default), a tenth as many courses and
as many selections as students, imports them into a database of capacity
1,000,000, and then, in interleaved rounds, times:

- the start to the main menu of --database against --resume on the same
  records (a session of "5");
- each change (an entry, a choice, a key edit of the student with most
  selections and of the course with most, the removal of each) as the
  session that makes it less the same session without it, against the
  sqlite3 program running the change's statements in one transaction on a
  copy in the same schema less sqlite3 running none;
- --import and --export against sqlite3's .import of the three files and
  its .mode tabs output of the tables;
- peak memory of a --database session making each change once and
  listing the students, against a --resume start.

Every figure is a median over the rounds; ratios are of medians measured in
this one run. Each change works on a fresh copy of the database, copied
before its timing starts.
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


# The sessions are typed in GBK, as the C locale takes them.
ENV = dict(os.environ, LC_ALL="C")


def timed(argv, stdin_bytes, cwd):
    start = time.perf_counter()
    subprocess.run(argv, input=stdin_bytes, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False, env=ENV)
    return time.perf_counter() - start


def peak_kib(argv, stdin_bytes, cwd):
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, input=stdin_bytes, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False, env=ENV)
    return int(out.stderr.decode().strip().splitlines()[-1])


def gbk(text):
    return text.encode("gbk")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    students = int(sys.argv[3]) if len(sys.argv) > 3 else 999_999
    courses = max(10, students // 10)
    work = tempfile.mkdtemp(prefix="database-bench.", dir=os.environ.get("BENCH_DIR"))
    try:
        run_bench(program, rounds, students, courses, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_bench(program, rounds, students, courses, work):
    files = os.path.join(work, "files")
    scale.write_files(files, students, courses, students)
    db = os.path.join(work, "office.db")
    limits = ["--capacity", "1000000"]
    t0 = time.perf_counter()
    subprocess.run([program, "-d", db, "--import", files] + limits, check=True,
                   stdout=subprocess.DEVNULL)
    print(f"database bench: {students} students, {courses} courses, {students} selections"
          f" (imported in {time.perf_counter() - t0:.2f} s); {os.cpu_count()} cores,"
          f" load {os.getloadavg()[0]:.2f}")

    # The student with most selections and the course with most: the
    # first of each (scale.selections gives every student the first course
    # and more in turn).
    s0, c0 = scale.student_key(0), scale.course_key(0)
    s1 = scale.student_key(1)
    new_student = "SNEW1 新 男 20 计算机 一班 13800000\n"
    changes = {
        # name: (session with the change, the same without it, sqlite3 statements)
        "entry": ("1\n1\n" + new_student + "n\n5\n", "1\n1\n", None),
        "choice": (f"3\n{s1}\n{c0}\n\n5\n", f"3\n{s1}\n", None),
        "student key edit": (f"1\n3\n1\n{s0}\nSX000000 张三 男 18 计算机 0班 13800000\n\n4\n5\n",
                             "1\n3\n3\n4\n5\n", None),
        "course key edit": (f"2\n3\n1\n{c0}\nCX0000 课程00 必修 64 4 2024春\n\n4\n5\n",
                            "2\n3\n3\n4\n5\n", None),
        "student removal": (f"1\n3\n2\n{s0}\n\n4\n5\n", "1\n3\n3\n4\n5\n", None),
        "course removal": (f"2\n3\n2\n{c0}\n\n4\n5\n", "2\n3\n3\n4\n5\n", None),
    }
    blob = lambda t: "X'" + t.encode("gbk").hex() + "'"  # noqa: E731
    sql = {
        "entry": "INSERT INTO student (stu_ID, stu_name, sex, age, collage, grade, contact) VALUES ("
                 + ", ".join(blob(v) for v in new_student.split()) + ");",
        "choice": f"INSERT INTO selection (student, course) SELECT s.seq, c.seq FROM student s, "
                  f"course c WHERE s.stu_ID = {blob(s1)} AND c.course_ID = {blob(c0)};",
        "student key edit": f"UPDATE student SET stu_ID = {blob('SX000000')} WHERE stu_ID = {blob(s0)};",
        "course key edit": f"UPDATE course SET course_ID = {blob('CX0000')} WHERE course_ID = {blob(c0)};",
        "student removal": f"DELETE FROM student WHERE stu_ID = {blob(s0)};",
        "course removal": f"DELETE FROM course WHERE course_ID = {blob(c0)};",
    }
    copy = os.path.join(work, "copy.db")
    has_sqlite3 = shutil.which("sqlite3") is not None

    def fresh():
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(copy + suffix):
                os.remove(copy + suffix)
        shutil.copyfile(db, copy)
        os.sync()

    times = {name: [] for name in changes}
    refs = {name: [] for name in changes}
    start_db, start_resume = [], []
    for _ in range(rounds):
        start_db.append(timed([program, "-d", db], b"5\n", work))
        start_resume.append(timed([program, "--resume"] + limits, b"5\n", files))
        for name, (with_change, without, _) in changes.items():
            fresh()
            a = timed([program, "-d", copy], gbk(with_change), work)
            fresh()
            b = timed([program, "-d", copy], gbk(without), work)
            times[name].append(a - b)
            if has_sqlite3:
                fresh()
                a = timed(["sqlite3", copy], (PRAGMAS + "BEGIN IMMEDIATE;" + sql[name] + "COMMIT;").encode(), work)
                fresh()
                b = timed(["sqlite3", copy], PRAGMAS.encode(), work)
                refs[name].append(a - b)

    med = statistics.median
    print(f"  start to the main menu: --database {med(start_db) * 1000:.0f} ms, --resume "
          f"{med(start_resume) * 1000:.0f} ms, ratio {med(start_db) / med(start_resume):.2f}")
    for name in changes:
        line = f"  {name}: {med(times[name]) * 1000:.1f} ms"
        if refs[name]:
            r = med(refs[name])
            line += f", sqlite3 {r * 1000:.1f} ms, ratio {med(times[name]) / r:.2f}" if r > 0 else ""
        print(line)

    # Import and export against sqlite3's own.
    imp, exp, ref_imp, ref_exp = [], [], [], []
    out_dir = os.path.join(work, "out")
    for _ in range(rounds):
        target = os.path.join(work, "again.db")
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(target + suffix):
                os.remove(target + suffix)
        imp.append(timed([program, "-d", target, "--import", files] + limits, b"", work))
        shutil.rmtree(out_dir, ignore_errors=True)
        os.mkdir(out_dir)
        exp.append(timed([program, "-d", db, "--export", out_dir], b"", work))
        if has_sqlite3:
            ref = os.path.join(work, "ref.db")
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(ref + suffix):
                    os.remove(ref + suffix)
            shutil.copyfile(target, ref)
            subprocess.run(["sqlite3", ref, "DELETE FROM selection; DELETE FROM student; "
                            "DELETE FROM course; VACUUM;"], check=True)
            b = lambda cols: ", ".join(f"CAST({c} AS BLOB)" for c in cols)  # noqa: E731
            script = (PRAGMAS + ".mode tabs\n"
                      "CREATE TEMP TABLE si (a, b, c, d, e, f, g);\n"
                      "CREATE TEMP TABLE ci (a, b, c, d, e, f, g, h);\n"
                      "CREATE TEMP TABLE sk (s, c);\n"
                      f".import --skip 1 {files}/student.txt si\n"
                      f".import --skip 1 {files}/course.txt ci\n"
                      f".import --skip 1 {files}/select.txt sk\n"
                      "BEGIN;\n"
                      "INSERT INTO student (stu_ID, stu_name, sex, age, collage, grade, contact) "
                      f"SELECT {b('abcdefg')} FROM si;\n"
                      "INSERT INTO course (course_ID, course_name, property, period, credit, time) "
                      f"SELECT {b('abcdef')} FROM ci;\n"
                      "INSERT INTO selection (student, course) SELECT s.seq, c.seq FROM sk "
                      "JOIN student s ON s.stu_ID = CAST(sk.s AS BLOB) "
                      "JOIN course c ON c.course_ID = CAST(sk.c AS BLOB);\n"
                      "COMMIT;\n")
            ref_imp.append(timed(["sqlite3", ref], script.encode(), work))
            ref_exp.append(timed(["sqlite3", db], (".mode tabs\nSELECT * FROM student;\n"
                                                   "SELECT * FROM course;\nSELECT * FROM selection_keys;\n").encode(), work))
    line = f"  --import {med(imp):.2f} s, --export {med(exp):.2f} s"
    if ref_imp:
        line += (f"; sqlite3 .import {med(ref_imp):.2f} s (ratio {med(imp) / med(ref_imp):.2f}),"
                 f" .mode tabs output {med(ref_exp):.2f} s (ratio {med(exp) / med(ref_exp):.2f})")
    print(line)

    if os.path.exists("/usr/bin/time"):
        session = "".join(c[0][:-2] for c in changes.values()) + "1\n3\n3\n4\n5\n"
        fresh()
        db_peak = peak_kib([program, "-d", copy], gbk(session), work)
        resume_peak = peak_kib([program, "--resume"] + limits, b"5\n", files)
        print(f"  peak memory: --database session {db_peak / 1024:.0f} MiB, --resume start "
              f"{resume_peak / 1024:.0f} MiB, ratio {db_peak / resume_peak:.2f}")


if __name__ == "__main__":
    main()
