#!/usr/bin/env python3
"""Writes the scale runs' files: what a large institution's last run left.

  scale.py DIR     writes DIR/big/{student,course,select}.txt (100,000
                   students, 10,000 courses, 1,000,000 selections, every value
                   within the default widths, keys unique, every selection
                   naming a student and a course; the first course is named
                   by 100,000 of them, the first lines of select.txt),
                   DIR/small/{student,course,select}.txt (ten of each), and
                   the session scripts DIR/lookups_big.txt and
                   DIR/lookups_small.txt (10,000 screens), and the same
                   ten times as long (lookups_*_x10.txt)
"""
import os
import sys

STUDENTS = 100_000
COURSES = 10_000
SELECTIONS = 1_000_000
LOOKUP_SCREENS = 10_000

NAMES = "张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑一 冯二".split()
CRLF = "\r\n"


def student_key(n):
    return f"S{n:07d}"


def course_key(n):
    return f"C{n:05d}"


def student_line(n):
    return f"{student_key(n)}\t{NAMES[n % 10]}\t男\t{18 + n % 8}\t计算机\t{n % 40}班\t{13800000 + n % 100000:08d}"


def course_line(n):
    return f"{course_key(n)}\t课程{n % 100:02d}\t必修\t64\t4\t2024春\t\t0"


def selections(students, courses, total):
    """Each student chooses the first course and more, in turn, until the
    total is reached; so the first course is named once per student."""
    per_student = total // students
    extra = total - per_student * students
    for s in range(students):
        yield s, 0
    for round_ in range(1, per_student + (1 if extra else 0)):
        for s in range(students):
            if round_ == per_student and s >= extra:
                break
            yield s, 1 + (s * 7 + round_ * 1111) % (courses - 1)


def write_files(where, students, courses, total):
    os.makedirs(where, exist_ok=True)
    with open(os.path.join(where, "student.txt"), "wb") as f:
        f.write(("学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式" + CRLF).encode("gbk"))
        f.write("".join(student_line(n) + CRLF for n in range(students)).encode("gbk"))
    with open(os.path.join(where, "course.txt"), "wb") as f:
        f.write(("代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数" + CRLF).encode("gbk"))
        f.write("".join(course_line(n) + CRLF for n in range(courses)).encode("gbk"))
    with open(os.path.join(where, "select.txt"), "wb") as f:
        f.write(("学号\t课程号" + CRLF).encode("gbk"))
        f.write("".join(f"{student_key(s)}\t{course_key(c)}{CRLF}"
                        for s, c in selections(students, courses, total)).encode("gbk"))


def lookups(students, courses, screens=LOOKUP_SCREENS):
    """Screens that write no file: lookups by key of students and courses
    that find their record, and choices refused because the student or the
    course is not there; ten screens a round, and the exit."""
    out = []
    for r in range(screens // 10):
        s = student_key((r * 7919) % students)
        c = course_key((r * 104729) % courses)
        out.append(f"1\n2\n1\n{s}\n\n4\n")   # student menu, search mode, by number, pause, back
        out.append(f"2\n2\n1\n{c}\n\n4\n")   # the same for a course
        out.append("3\nNOBODY\n\n")          # no such student
        out.append(f"3\n{s}\nNOCOURSE\n\n")  # no such course
    return "".join(out) + "5\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    where = sys.argv[1]
    write_files(os.path.join(where, "big"), STUDENTS, COURSES, SELECTIONS)
    write_files(os.path.join(where, "small"), 10, 10, 10)
    for name, (s, c, screens) in (
            ("lookups_big", (STUDENTS, COURSES, LOOKUP_SCREENS)),
            ("lookups_small", (10, 10, LOOKUP_SCREENS)),
            ("lookups_big_x10", (STUDENTS, COURSES, 10 * LOOKUP_SCREENS)),
            ("lookups_small_x10", (10, 10, 10 * LOOKUP_SCREENS))):
        with open(os.path.join(where, name + ".txt"), "wb") as f:
            f.write(lookups(s, c, screens).encode("gbk"))


if __name__ == "__main__":
    main()
