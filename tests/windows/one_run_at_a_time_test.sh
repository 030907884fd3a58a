#!/usr/bin/env bash
# The Windows program under Wine, driven through a pipe: a partner sees each
# screen before the program waits for its answer; a second run beside a
# resumed one, resumed or plain, is refused at once with status 2 and one
# line on standard error, and the first run's files end as it alone would
# leave them, with no lock file left; a run killed with SIGKILL keeps no
# one out.
#
# Usage: one_run_at_a_time_test.sh POSIX_PROGRAM WINDOWS_PROGRAM
set -euo pipefail
posix=$(realpath "${1:?usage: one_run_at_a_time_test.sh POSIX_PROGRAM WINDOWS_PROGRAM}")
windows=$(realpath "${2:?usage: one_run_at_a_time_test.sh POSIX_PROGRAM WINDOWS_PROGRAM}")
here=$(dirname "$0")
source "$here/wine.sh"
source "$here/partner.sh"

work=$(mktemp -d)
trap 'partner_cleanup; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# What the POSIX program, with these arguments, shows for this input up to
# the end of input, less the colour reset of the end: the screens a
# partner waits for.
screens_for() {
  local input=$1 out=$2
  shift 2
  rm -rf "$work/posix"
  mkdir "$work/posix"
  (cd "$work/posix" && gbk "$input" | LC_ALL=C "$posix" "$@" > "$out.whole")
  head -c -4 "$out.whole" > "$out"
}

# The names and bytes of a directory's files, hidden ones included.
snapshot() { (cd "$1" && for f in $(ls -A); do echo "$f $(md5sum < "$f")"; done); }

first_part='1
1
S1 张三 男 19 计算机 一班 1001
y
S2 李四 女 20 数学系 二班 1002
n
2
1
C1 数学 必修 64 4 秋
n
3
S1
C1

'
# A key edit (student.txt and select.txt rewritten), an entry, the end.
second_part='1
3
1
S1
S3 王五 男 21 物理系 三班 1003

4
2
1
C2 英语 必修 48 3 春
n
5
'
# What a refused second run would have done had it started.
intruder='1
1
S9 赵六 男 30 化学 九班 999
n
2
1
C3 物理 选修 32 2 秋
n
1
3
2
S2

4
5
'
in_use_line=$(gbk 'course-select: 另一个 course-select 正在使用此目录中的文件，请等它结束后再启动。')

screens_for '' "$work/first_screen" --resume
screens_for "$first_part" "$work/after_first_part" --resume

# The first run's session alone, for the files it leaves.
mkdir "$work/alone"
(cd "$work/alone" && gbk "$first_part$second_part" |
   timeout 120 "$wine" "$windows" --resume > /dev/null 2>&1)

# A partner sees the whole main menu while the program waits on the pipe.
partner_start "$work/first" "$windows" --resume
if partner_wait_for "$work/first" "$work/first_screen" &&
   cmp -s "$work/first.out" "$work/first_screen"; then
  echo "ok: a pipe partner sees the main menu before the program waits"
else
  fail "a pipe partner does not see the main menu before the program waits"
fi

partner_answer "$work/first" "$first_part"
partner_wait_for "$work/first" "$work/after_first_part" ||
  fail "the first run did not show its screens"
before=$(snapshot "$work/first")
for second in "--resume" "-r" ""; do
  status=0
  (cd "$work/first" && gbk "$intruder" |
     timeout 120 "$wine" "$windows" $second > "$work/second.out" 2> "$work/second.err") ||
    status=$?
  name="a second run (${second:-plain}) beside a resumed one"
  if [ $status = 2 ] && [ ! -s "$work/second.out" ] &&
     [ "$(cat "$work/second.err")" = "$in_use_line" ] &&
     [ "$(tail -c 1 "$work/second.err" | od -An -c | tr -d ' ')" = '\n' ] &&
     [ "$(snapshot "$work/first")" = "$before" ]; then
    echo "ok: $name is refused with status 2 and its line"
  else
    fail "$name: status $status, stderr $(iconv -f GBK -t UTF-8 -c "$work/second.err")," \
         "$(wc -c < "$work/second.out") bytes shown"
    diff <(echo "$before") <(snapshot "$work/first") || true
  fi
done
partner_answer "$work/first" "$second_part"
partner_end "$work/first"
[ "$(cat "$work/first.status")" = 0 ] || fail "the first run ended with $(cat "$work/first.status")"
if [ "$(snapshot "$work/first")" = "$(snapshot "$work/alone")" ]; then
  echo "ok: the first run's files are as it alone leaves them, and no lock file is left"
else
  fail "the first run's files are not as it alone leaves them"
  diff <(snapshot "$work/alone") <(snapshot "$work/first") || true
fi

# SIGKILL at the main menu: the system deletes the lock file, and the next
# run starts.
one_student='1
1
S1 张三 男 19 计算机 一班 1001
n
'
for killed in "--resume" ""; do
  mode=${killed:+resumed}
  name="a ${mode:-plain} run killed at the main menu"
  screens_for "$one_student" "$work/one_student" $killed
  rm -rf "$work/killed"
  partner_start "$work/killed" "$windows" $killed
  partner_answer "$work/killed" "$one_student"
  partner_wait_for "$work/killed" "$work/one_student" || fail "$name: its screens did not come"
  partner_kill "$work/killed"
  left=$(ls -A "$work/killed")
  status=0
  (cd "$work/killed" && printf '5\n' |
     timeout 120 "$wine" "$windows" --resume > "$work/next.out" 2> "$work/next.err") || status=$?
  if [ $status = 0 ] && grep -q "$(gbk '已载入学生 1 条、课程 0 条、选课记录 0 条。')" "$work/next.out" &&
     [ "$left" = student.txt ] && [ "$(ls -A "$work/killed")" = student.txt ]; then
    echo "ok: $name leaves no lock file and keeps no one out"
  else
    fail "$name: the next run ended with $status ($(iconv -f GBK -t UTF-8 -c "$work/next.err"));" \
         "the directory held $(echo $left) after the kill, $(echo $(ls -A "$work/killed")) after the next run"
  fi
done

if [ $failures -gt 0 ]; then exit 1; fi
echo "PASS: one run at a time in a directory, under Wine"
