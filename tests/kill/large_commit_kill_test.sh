#!/bin/bash
# A removal whose select.txt is large enough to be written in several
# pieces, killed at each rename of its commit: the record counts from its
# own rename on, so a kill at any later rename leaves a change that the
# next start carries out whole, checking every piece of the waiting
# select.txt against the record; a kill at the record's rename leaves the
# files as they were.
#
#   large_commit_kill_test.sh PROGRAM
#
# Skipped (77) where strace is missing or may not trace.
set -u
program=$(realpath "$1")

command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "skipped: strace may not trace here"; exit 77; }

export LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1,000 students, 10 courses, 30,000 selections (select.txt about 420 KB);
# the first course is named by 1,000 of them.
mkdir "$work/base"
{
  printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n'
  seq -f $'S%04g\t张三\t男\t19\t系\t班\t1\r' 0 999
} | iconv -f UTF-8 -t GBK >"$work/base/student.txt"
{
  printf '代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n'
  seq -f $'C%05g\t课\t必修\t64\t4\t春\t\t0\r' 0 9
} | iconv -f UTF-8 -t GBK >"$work/base/course.txt"
{
  printf '学号\t课程号\r\n'
  for course in 0 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2; do
    seq -f "S%04g"$'\t'"C0000$course"$'\r' 0 999
  done
} | iconv -f UTF-8 -t GBK >"$work/base/select.txt"

# What a start says it loaded, in UTF-8.
loaded() {
  printf '5\n' | (cd "$1" && "$program" --resume --capacity 100000) | iconv -f GBK -t UTF-8 |
    grep -o '已载入.*条。'
}

before='已载入学生 1000 条、课程 10 条、选课记录 30000 条。'
after='已载入学生 1000 条、课程 9 条、选课记录 29000 条。'
[ "$(loaded "$work/base")" = "$before" ] || { echo "FAIL: the files made do not load"; exit 1; }

failed=0
# The renames of the commit: its record's, then course.txt's, then select.txt's.
for when in 1 2 3; do
  rm -rf "$work/run" && cp -r "$work/base" "$work/run"
  # The shell's own word of the kill is no part of the test's output.
  {
    printf '2\n3\n2\nC00000\n\n4\n5\n' |
      (cd "$work/run" &&
        strace -f -o /dev/null -e trace=rename,renameat,renameat2 \
          -e inject=rename,renameat,renameat2:signal=KILL:when=$when \
          "$program" --resume --capacity 100000 >/dev/null 2>&1)
  } 2>/dev/null
  expected=$after
  [ "$when" = 1 ] && expected=$before
  got=$(loaded "$work/run")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: killed at rename $when, the next start loaded: ${got:-nothing}"
    echo "      expected: $expected"
    failed=1
  fi
  if ls -A "$work/run" | grep -q '^\.'; then
    echo "FAIL: killed at rename $when, pieces were left: $(ls -A "$work/run" | grep '^\.')"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo ok
exit "$failed"
