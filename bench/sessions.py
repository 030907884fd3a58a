#!/usr/bin/env python3
"""Writes the benchmark's session scripts: what a user would type, in GBK.

  sessions.py DIR      writes DIR/navigation.txt, DIR/short.txt,
                       DIR/rewrites.txt and DIR/long_line.txt

navigation: ten students, ten courses and ten selections entered, then
    100,000 screens of lookups, lists, statistics, refused selections and
    menus, and the exit.
short: the same start and a few hundred screens of the same round.
rewrites: students and courses entered and removed again and again, so the
    export files are rewritten after nearly every screen.
long_line: one line of 200 MB typed at the main menu, then the exit.
"""
import os
import sys

SCREENS = 100_000


def gbk(text):
    return text.encode("gbk")


NAMES = "张三 李四 王五 赵六 钱七 孙八 周九 吴十 郑一 冯二".split()


def student(n):
    return f"S{n:03d} {NAMES[n % 10]} 男 20 计算机 一班 1380{n:03d}\n"


def course(n):
    return f"C{n:03d} 课程{n % 10} 必修 64 4 2024春\n"


SELECTIONS = 9  # one slot stays free, so a refused selection is looked up


def setup():
    """Ten students and ten courses entered, nine selections made; the
    screens it shows (each entry screen takes all ten records)."""
    out = ["1\n1\n"]
    out += [student(n) + ("y\n" if n < 9 else "n\n") for n in range(10)]
    out.append("2\n1\n")
    out += [course(n) + ("y\n" if n < 9 else "n\n") for n in range(10)]
    for n in range(SELECTIONS):
        out.append(f"3\nS{n:03d}\nC{(n * 3) % 10:03d}\n\n")
    return "".join(out), 6 + 2 * SELECTIONS


# One round of navigation, and how many screens it shows.
ROUND = (
    "1\n2\n1\nS005\n\n"  # student menu, search mode, lookup by number, pause
    "3\n3\n"             # the student list and back
    "4\n"                # back to the main menu
    "2\n2\n2\n课程7\n\n"  # course menu, search mode, lookup by name, pause
    "3\n3\n4\n"          # the course list, back, back to the main menu
    "4\n\n"              # the statistics and their pause
    "3\nNOBODY\n\n"      # a selection refused: no such student
)
ROUND_SCREENS = 18


def navigation(screens):
    text, shown = setup()
    rounds = []
    while shown < screens:
        rounds.append(ROUND)
        shown += ROUND_SCREENS
    return text + "".join(rounds) + "5\n", shown + 1


def rewrites(cycles):
    """Each cycle enters a student and a course and removes both again:
    every entry ends with a rewrite, every removal rewrites."""
    out = []
    for n in range(cycles):
        out.append("1\n1\n" + student(n) + "n\n")          # entry: appends, then a rewrite
        out.append("2\n1\n" + course(n) + "n\n")           # the same for a course
        out.append(f"1\n3\n2\nS{n:03d}\n\n4\n")            # list, remove, pause, back
        out.append(f"2\n3\n2\nC{n:03d}\n\n4\n")
    return "".join(out) + "5\n"


def navigation_screens():
    return navigation(SCREENS)[1]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    where = sys.argv[1]
    os.makedirs(where, exist_ok=True)
    for name, text in (("navigation", navigation(SCREENS)[0]), ("short", navigation(500)[0]),
                       ("rewrites", rewrites(2000))):
        with open(os.path.join(where, name + ".txt"), "wb") as f:
            f.write(gbk(text))
    with open(os.path.join(where, "long_line.txt"), "wb") as f:
        block = b"x" * (1 << 20)
        for _ in range(200):
            f.write(block)
        f.write(b"\n5\n")


if __name__ == "__main__":
    main()
