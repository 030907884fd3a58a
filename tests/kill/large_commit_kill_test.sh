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

source "$(dirname "$0")/../support/traced.sh"

# 1,000 students, 30 courses, 30,000 selections (select.txt about 420 KB);
# the first course is named by 1,000 of them.
source "$(dirname "$0")/../support/saved_files.sh"
write_saved_files "$work/base" 1000 30

# What a start says it loaded, in UTF-8.
loaded() {
  printf '5\n' | (cd "$1" && "$program" --resume --capacity 100000) | iconv -f GBK -t UTF-8 |
    grep -o '已载入.*条。'
}

before='已载入学生 1000 条、课程 30 条、选课记录 30000 条。'
after='已载入学生 1000 条、课程 29 条、选课记录 29000 条。'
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
