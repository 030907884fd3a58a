#!/usr/bin/env bash
# The Windows program's saves, run under Wine with piped input: a save by
# MoveFileExW leaves no hidden file behind, clears what a killed save left,
# lets a link planted at the hidden name lead the write nowhere, and keeps a
# link a link while the file it leads to gets the new content, and a start
# carries out a commit record that a killed run left. Every case
# must leave the same student.txt as a plain run. A save that fails, alone
# or with another file, leaves no hidden file.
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

# A commit record a killed run left, whole, with the new select.txt waiting
# beside it: the start carries it out before anything else, and leaves no
# piece of it (a plain run touches select.txt only for this).
run commit_left 'printf "old\r\n" > select.txt && printf "x\r\n" > .select.txt.saving &&
  printf "course-select commit 1\n3\ta56889d3\tselect.txt\nend\t88c8fbda\n" > .course-select.commit'
check "a commit a killed run left is carried out at the next start" \
  bash -c "[ \"\$(cat '$work/commit_left/select.txt')\" = x$'\r' ] &&
           [ ! -e '$work/commit_left/.select.txt.saving' ] &&
           [ ! -e '$work/commit_left/.course-select.commit' ] &&
           cmp -s '$expected' '$work/commit_left/student.txt'"

# Saves that fail: a file size limit of 0 makes every write to a file fail
# (and SIGXFSZ, which Windows does not have, is ignored). Wine's server is
# started first without the limit (unless one is running already), so that
# only the program runs under it. However a save fails, no hidden file of it
# is left.
server=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
"$server" -p5 || true
# Runs the program in $work/$1 under the limit, with the arguments that
# follow and standard input from ../$1.input; what it shows goes through a
# pipe, which the limit does not bind, to ../$1.output.
under_no_file_size() {
  local name=$1
  shift
  (cd "$work/$name" &&
     bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' limited timeout 120 "$wine" "$program" "$@" \
       < "../$name.input" 2>&1 | cat > "../$name.output") || true  # a resumed run ends with 1
}
only_files() {
  local dir=$1
  shift
  [ "$(ls -A "$dir" | tr '\n' ' ')" = "$* " ] || { echo "  $dir holds: $(ls -A "$dir")"; false; }
}
failed=$(printf '%s' '写入文件失败' | iconv -f UTF-8 -t GBK)
# A plain run: the entry's append, then the removal's rewrite.
mkdir -p "$work/plain_failed"
printf '1\n1\nS1 a b c d e f\nn\n1\n3\n2\nS1\n\n\n4\n5\n' > "$work/plain_failed.input"
under_no_file_size plain_failed
check "a plain run's failed saves are told" grep -q "$failed" "$work/plain_failed.output"
check "  ... and leave no hidden file" only_files "$work/plain_failed" student.txt
# A resumed run: a key edit, which rewrites student.txt and select.txt
# together, on files a run without the limit left.
mkdir -p "$work/resumed_failed"
printf '1\n1\nS1 a b c d e f\nn\n2\n1\nC1 a b c d e\nn\n3\nS1\nC1\n\n5\n' |
  (cd "$work/resumed_failed" && timeout 120 "$wine" "$program" --resume > /dev/null 2>&1)
(cd "$work/resumed_failed" && md5sum course.txt select.txt student.txt) > "$work/resumed_before"
printf '1\n3\n1\nS1\nS9 a b c d e f\n\n\n4\n5\n' > "$work/resumed_failed.input"
under_no_file_size resumed_failed --resume
check "a resumed run's failed key edit is told" grep -q "$failed" "$work/resumed_failed.output"
check "  ... and leaves every file as it was" \
  bash -c "cd '$work/resumed_failed' && md5sum -c --quiet '$work/resumed_before'"
check "  ... and no hidden file" only_files "$work/resumed_failed" course.txt select.txt student.txt

if [ $failures -gt 0 ]; then exit 1; fi
echo "PASS: the Windows program saves by replacing the file"
