#!/usr/bin/env bash
# The Windows program's saves, run under Wine with piped input: a save by
# MoveFileExW leaves no hidden file behind, clears what a killed save left,
# lets a link planted at the hidden name lead the write nowhere, and keeps a
# link a link while the file it leads to gets the new content. Every case
# must leave the same student.txt as a plain run.
#
# Usage: saves_test.sh WINDOWS_PROGRAM
set -euo pipefail
program=$(realpath "${1:?usage: saves_test.sh WINDOWS_PROGRAM}")
source "$(dirname "$0")/wine.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
printf '1\n1\nS1 张三 男 20 计算机 一班 123\ny\nS2 李四 女 21 数学 二班 456\nn\n5\n' |
  iconv -f UTF-8 -t GBK > "$work/input"

# Runs the session in $work/$1, after the shell code in $2 has set it up.
run() {
  mkdir -p "$work/$1"
  (cd "$work/$1" && eval "$2" && timeout 120 "$wine" "$program" < ../input > /dev/null 2>&1)
}

# Reports a case: $1 its name, then a test command that must succeed.
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok: $name"
  else
    echo "FAIL: $name"
    failures=$((failures + 1))
  fi
}

run plain ':'
expected="$work/plain/student.txt"
check "a plain run saves and leaves no hidden file" \
  test -s "$expected" -a ! -e "$work/plain/.student.txt.saving"

run leftover 'printf "half" > .student.txt.saving'
check "a leftover hidden file is cleared and never read" \
  bash -c "cmp -s '$expected' '$work/leftover/student.txt' && [ ! -e '$work/leftover/.student.txt.saving' ]"

run planted 'printf "victim" > victim && ln -s victim .student.txt.saving'
check "a link planted at the hidden name leads the write nowhere" \
  bash -c "cmp -s '$expected' '$work/planted/student.txt' && [ \"\$(cat '$work/planted/victim')\" = victim ]"

run linked 'mkdir data && printf "old\r\n" > data/real && ln -s data/real student.txt'
check "a link stays and the file it leads to is replaced" \
  bash -c "[ -L '$work/linked/student.txt' ] && cmp -s '$expected' '$work/linked/data/real' &&
           [ ! -e '$work/linked/data/.real.saving' ]"

if [ $failures -gt 0 ]; then exit 1; fi
echo "PASS: the Windows program saves by replacing the file"
