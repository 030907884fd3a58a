#!/bin/bash
# A select.txt large enough to be checked on threads loads the same where
# the system lets the program start no thread: under a limit of one
# process for its user, the load runs on the one thread it has.
#
#   thread_limit_test.sh PROGRAM
#
# Run as root, the program runs as nobody, since the limit does not bind
# root. Skipped (77) where that cannot be done or the limit does not bind.
set -u
program=$(realpath "$1")

export LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# As the user the limit binds, with at most one process of its own.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: setpriv is not installed"; exit 77; }
  as_limited() { setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'ulimit -u 1; exec "$@"' bash "$@"; }
else
  as_limited() { bash -c 'ulimit -u 1; exec "$@"' bash "$@"; }
fi
as_limited true 2>/dev/null || { echo "skipped: cannot run as a user the limit binds"; exit 77; }
if as_limited timeout 10 true 2>/dev/null; then
  echo "skipped: a limit of one process does not keep a new one from starting here"
  exit 77
fi

# 2,000 students, 40 courses, 80,000 selections: select.txt is 1.1 MB.
source "$(dirname "$0")/../support/saved_files.sh"
write_saved_files "$work/files" 2000 40
chmod 777 "$work/files"
chmod 666 "$work/files/"*.txt

# A copy the limited user may run, wherever the build stands.
cp "$program" "$work/course-select" && chmod 755 "$work/course-select"
status=0
output=$(cd "$work/files" &&
  printf '5\n' | as_limited "$work/course-select" --resume --capacity 100000 2>&1) ||
  status=$?
loaded=$(printf '%s' "$output" | iconv -f GBK -t UTF-8 2>/dev/null | grep -o '已载入.*条。')
expected='已载入学生 2000 条、课程 40 条、选课记录 80000 条。'
if [ "$status" != 0 ] || [ "$loaded" != "$expected" ]; then
  echo "FAIL: with no thread to be had, the start ended with status $status and loaded: ${loaded:-nothing}"
  printf '%s\n' "$output" | tail -3
  exit 1
fi
echo ok
