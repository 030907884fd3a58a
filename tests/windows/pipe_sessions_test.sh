#!/usr/bin/env bash
# The Windows program, run under Wine with piped input, writes exactly the
# bytes the POSIX program writes for the same sessions: the whole transcript
# and both export files; and it answers the same command lines with the
# same bytes on standard output and error, the same status and no file.
#
# Usage: pipe_sessions_test.sh POSIX_PROGRAM WINDOWS_PROGRAM
set -euo pipefail
posix=$(realpath "${1:?usage: pipe_sessions_test.sh POSIX_PROGRAM WINDOWS_PROGRAM}")
windows=$(realpath "${2:?usage: pipe_sessions_test.sh POSIX_PROGRAM WINDOWS_PROGRAM}")
source "$(dirname "$0")/wine.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Runs one session (UTF-8 text here, typed as GBK) through both programs.
session() {
  local name=$1 input=$2
  mkdir -p "$work/$name"
  printf '%s' "$input" | iconv -f UTF-8 -t GBK > "$work/$name/input"
  run_both "$name"
}

# Runs the session whose input $work/NAME/input already holds, in the
# working directories $work/DIR/posix and $work/DIR/windows (DIR is NAME
# unless given), with the arguments that follow.
run_both() {
  local name=$1 dir=${2:-$1}
  shift $(($# < 2 ? $# : 2))
  mkdir -p "$work/$dir/posix" "$work/$dir/windows"
  # A status other than 0 is compared too, not taken as the script's end.
  (set +e; cd "$work/$dir/posix" && LC_ALL=C "$posix" "$@" < "$work/$name/input" > "$work/$name/posix.out";
   echo $? > "$work/$name/posix.status")
  (set +e; cd "$work/$dir/windows" && timeout 120 "$wine" "$windows" "$@" < "$work/$name/input" \
     > "$work/$name/windows.out" 2>/dev/null; echo $? > "$work/$name/windows.status")
  local ok=1
  cmp -s "$work/$name/posix.status" "$work/$name/windows.status" || ok=0
  cmp -s "$work/$name/posix.out" "$work/$name/windows.out" || ok=0
  for f in student.txt course.txt select.txt; do
    if [ -e "$work/$dir/posix/$f" ] || [ -e "$work/$dir/windows/$f" ]; then
      cmp -s "$work/$dir/posix/$f" "$work/$dir/windows/$f" || ok=0
    fi
  done
  if [ $ok = 1 ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name (status $(cat "$work/$name/posix.status") vs $(cat "$work/$name/windows.status"))"
    cmp "$work/$name/posix.out" "$work/$name/windows.out" || true
    failures=$((failures + 1))
  fi
}

session whole_system '1
1
S1 张三 男 20 计算机 一班 123
y
S2 李四 女 21 数学 二班 456
n
2
1
C1 数学 必修 64 4 秋
yes
C2 英语 选修 32 2 春
n
3
S1
C1

3
S2 C2
C2

4

1
2
2
李四

1
3
1
S2
S3 王五 男 22 物理 三班 789

2
3
2
C1

4
4

5
'
session refused_and_over_long '1
1
S1 张三丰 男 20 计算机 一班 123
张三 S1 男 20 计算机 一班 123456789
12345678
n
1
1
S1 a b c d e f
S1 b c d e f g
S2 b c d e f g
n
abc
7
-1
'
session end_of_input_mid_record '2
1
C1 数学 必修 64 4 秋
y
C2 英语'

# Typed lines at and past the limit of 65,536 bytes: one past it at the main
# menu and inside an entry is dropped with its message, one of any length
# is a pause's key, and one at the limit is an ordinary answer.
spaces() { head -c "$1" /dev/zero | tr '\0' ' '; }
mkdir -p "$work/line_limit"
{
  printf '1'; spaces 65536; printf '\n'
  printf '4\n'; spaces 200000; printf '\n'
  printf '1\n1\nS1 \xd5\xc5\xc8\xfd \xc4\xd0\n'; spaces 100000 | tr ' ' x; printf '\n'
  printf '20 a b 123\nn\n'
  printf '5'; spaces 65535; printf '\n'
} > "$work/line_limit/input"
run_both line_limit
grep -q "$(printf '\xca\xe4\xc8\xeb\xd0\xd0\xb9\xfd\xb3\xa4')" "$work/line_limit/windows.out" ||
  { echo "FAIL: line_limit: no message for the long lines"; failures=$((failures + 1)); }

# A resumed run picks up what the last one left: the same screens and the
# same three files on both sides, the second run starting from the first's.
mkdir -p "$work/resume_first" "$work/resume_second"
printf '%s' '1
1
S1 张三 男 20 计算机 一班 123
y
S2 李四 女 21 数学 二班 456
n
2
1
C1 数学 必修 64 4 秋
n
3
S2
C1

5
' | iconv -f UTF-8 -t GBK > "$work/resume_first/input"
printf '4\n\n1\n3\n3\n4\n5\n' > "$work/resume_second/input"
run_both resume_first resume_first --resume
run_both resume_second resume_first -r
grep -q "$(printf 'S2\tC1')" "$work/resume_first/windows/select.txt" ||
  { echo "FAIL: resume: select.txt does not hold the selection"; failures=$((failures + 1)); }
grep -q "$(printf '%s' '已载入学生 2 条、课程 1 条、选课记录 1 条。' | iconv -f UTF-8 -t GBK)" \
  "$work/resume_second/windows.out" ||
  { echo "FAIL: resume: the second run did not load the first run's files"; failures=$((failures + 1)); }

# A plain run over the files the resumed runs left, which hold records,
# with its input a pipe: no question on either side, the very screens of
# the same run in an empty directory, and the files rewritten alike.
mkdir -p "$work/plain_over_records" "$work/plain_in_empty"
printf '%s' '1
1
S9 赵六 男 20 计算机 一班 789
n
5
' | iconv -f UTF-8 -t GBK > "$work/plain_over_records/input"
cp "$work/plain_over_records/input" "$work/plain_in_empty/input"
run_both plain_over_records resume_first
run_both plain_in_empty
for side in posix windows; do
  cmp -s "$work/plain_over_records/$side.out" "$work/plain_in_empty/$side.out" ||
    { echo "FAIL: plain_over_records: $side: the records in the files changed the screens"; failures=$((failures + 1)); }
done

# --capacity and --width in every spelling: a table full at two, names of
# eight Chinese characters, then a resumed run at the same size loading
# what the first left, and one at the default limits refusing it by the
# option that would take it.
mkdir -p "$work/limits_first" "$work/limits_second" "$work/limits_refused"
printf '%s' '1
1
S1 欧阳司马诸葛长孙 男 20 计算机科学与技术 一班 13800138000
y
S2 李四 女 21 数学 二班 456
y
S3 王五 男 22 物理 三班 789

2
1
C1 高等数学线性代数 必修 64 4 秋
n
3
S2
C1

3
S1
C1

3
S1
C1

5
' | iconv -f UTF-8 -t GBK > "$work/limits_first/input"
printf '4

5
' > "$work/limits_second/input"
printf '5
' > "$work/limits_refused/input"
run_both limits_first limits_first --resume -c 2 --width=16
run_both limits_second limits_first --capacity=0002 -r -w 16
run_both limits_refused limits_first --resume --capacity 2
grep -q "$(printf '%s' '选课记录已满（最多2条），无法继续选课！' | iconv -f UTF-8 -t GBK)" \
  "$work/limits_first/windows.out" ||
  { echo "FAIL: limits: no full selection table at two"; failures=$((failures + 1)); }
grep -q "$(printf '%s' '已载入学生 2 条、课程 1 条、选课记录 2 条。' | iconv -f UTF-8 -t GBK)" \
  "$work/limits_second/windows.out" ||
  { echo "FAIL: limits: the second run did not load the first run's files"; failures=$((failures + 1)); }
[ "$(cat "$work/limits_refused/windows.status")" = 2 ] ||
  { echo "FAIL: limits: the default widths took a name of sixteen bytes"; failures=$((failures + 1)); }

# Files an editor left, loaded on both sides: student.txt saved as UTF-8
# with a byte-order mark, LF alone and empty lines at its end (a euro sign
# among its values), select.txt as UTF-8 without a mark. A key edit then
# writes both in GBK.
for side in posix windows; do
  mkdir -p "$work/edited/$side"
  printf '\xef\xbb\xbf学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\nS1\t张三\t男\t20\t€\t一班\t123\nS2\t李四\t女\t21\t数学\t二班\t456\n\n\n' \
    > "$work/edited/$side/student.txt"
  printf '代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\nC1\t数学\t必修\t64\t4\t秋\t\t1\r\n' |
    iconv -f UTF-8 -t GBK > "$work/edited/$side/course.txt"
  printf '学号\t课程号\nS2\tC1\n' > "$work/edited/$side/select.txt"
done
printf '1\n3\n1\nS2\nT2 李四 女 21 数学 二班 456\n\n4\n4\n\n5\n' | iconv -f UTF-8 -t GBK \
  > "$work/edited/input"
run_both edited edited --resume
[ "$(cat "$work/edited/windows/student.txt")" = "$(printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS1\t张三\t男\t20\t€\t一班\t123\r\nT2\t李四\t女\t21\t数学\t二班\t456\r\n' | iconv -f UTF-8 -t GBK)" ] ||
  { echo "FAIL: edited: student.txt is not the edit in GBK"; failures=$((failures + 1)); }

# Two bytes of GBK's shape that make no character are refused on both
# sides alike.
mkdir -p "$work/unassigned/posix" "$work/unassigned/windows"
for side in posix windows; do
  printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS1\t张三\t男\t20\t' | iconv -f UTF-8 -t GBK \
    > "$work/unassigned/$side/student.txt"
  printf '\xd7\xfa\t1\t1\r\n' >> "$work/unassigned/$side/student.txt"
done
printf '5\n' > "$work/unassigned/input"
run_both unassigned unassigned --resume
[ "$(cat "$work/unassigned/windows.status")" = 2 ] ||
  { echo "FAIL: unassigned: the Windows program took the file"; failures=$((failures + 1)); }

# Files large enough that select.txt (about 1.1 MB) is checked on threads
# and a removal writes it in pieces: statistics of every selection, then
# the removal of a course that 2,000 of them name, leave the same bytes.
source "$(dirname "$0")/../support/saved_files.sh"
mkdir -p "$work/large/windows"
write_saved_files "$work/large/posix" 2000 40
cp "$work/large/posix/"*.txt "$work/large/windows/"
printf '4\n\n2\n3\n2\nC00000\n\n4\n5\n' > "$work/large/input"
run_both large large --resume --capacity 100000
[ "$(wc -l < "$work/large/windows/select.txt")" = 78001 ] ||
  { echo "FAIL: large: the removal did not leave 78,000 selections"; failures=$((failures + 1)); }

# The POSIX program in the C locale: runs it in $work/NAME/posix with these
# arguments and input that would start a session had one been started.
posix_with() {
  local name=$1 status=0
  shift
  mkdir -p "$work/$name/posix" "$work/$name/windows"
  printf '5\n' > "$work/$name/input"
  (cd "$work/$name/posix" && LC_ALL=C "$posix" "$@" < ../input > ../posix.out 2> ../posix.err) ||
    status=$?
  echo $status > "$work/$name/posix.status"
}

# The Windows program, likewise in $work/NAME/windows, with LC_ALL=LOCALE
# for Wine, which turns the arguments into the UTF-16 command line.
windows_with() {
  local name=$1 locale=$2 status=0
  shift 2
  (cd "$work/$name/windows" && LC_ALL=$locale timeout 120 "$wine" "$windows" "$@" < ../input \
     > ../windows.out 2> ../windows.err) || status=$?
  echo $status > "$work/$name/windows.status"
}

# The same status, standard output and error, and no file made.
same_answer() {
  local name=$1 ok=1
  for part in status out err; do
    cmp -s "$work/$name/posix.$part" "$work/$name/windows.$part" || ok=0
  done
  [ -z "$(ls -A "$work/$name/windows")" ] || ok=0
  if [ $ok = 1 ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name (status $(cat "$work/$name/posix.status") vs $(cat "$work/$name/windows.status"))"
    for part in out err; do cmp "$work/$name/posix.$part" "$work/$name/windows.$part" || true; done
    ls -A "$work/$name/windows"
    failures=$((failures + 1))
  fi
}

# NO_COLOR set and not empty: no colour sequence on either side, the clears
# kept, and the same bytes; set but empty it changes nothing.
mkdir -p "$work/no_color" "$work/empty_no_color"
cp "$work/whole_system/input" "$work/no_color/input"
cp "$work/whole_system/input" "$work/empty_no_color/input"
NO_COLOR=1 run_both no_color whole_system_no_color
if grep -q "$(printf '\x1b')\\[[0-9;]*m" "$work/no_color/windows.out"; then
  echo "FAIL: no_color: a colour sequence was written"
  failures=$((failures + 1))
fi
grep -q "$(printf '\x1b')\\[2J" "$work/no_color/windows.out" ||
  { echo "FAIL: no_color: the clears are missing"; failures=$((failures + 1)); }
NO_COLOR= run_both empty_no_color whole_system_empty_no_color
cmp -s "$work/empty_no_color/windows.out" "$work/whole_system/windows.out" ||
  { echo "FAIL: an empty NO_COLOR changed the output"; failures=$((failures + 1)); }

# A --database session: the same screens on both programs, and a second
# run on each one's database shows the same records (the statistics). Left
# out, with a note, where the Windows program was built without SQLite.
printf '5\n' > "$work/database_probe.in"
if (cd "$work" && timeout 120 "$wine" "$windows" -d probe.db < database_probe.in 2>/dev/null |
      grep -q "$(printf '%s' '已载入' | iconv -f UTF-8 -t GBK)"); then
  mkdir -p "$work/database"
  cp "$work/whole_system/input" "$work/database/input"
  run_both database database -d office.db
  mkdir -p "$work/database_again"
  printf '4\n\n5\n' > "$work/database_again/input"
  run_both database_again database -d office.db
else
  echo "skip: the Windows program was built without SQLite: no --database session compared"
fi

arguments() {
  local name=$1
  shift
  posix_with "$name" "$@"
  windows_with "$name" C "$@"
  same_answer "$name"
}

arguments help_short -h
arguments help_long --help
arguments version_short -V
arguments version_long --version
arguments unknown_option --bogus
arguments bare_dash -
arguments double_dash --
arguments operand students
arguments bad_after_help --help extra
arguments capacity_missing --capacity
arguments capacity_zero -c 0
arguments capacity_signed --capacity=+5
arguments capacity_too_large -c 1000001
arguments width_spaced -w ' 16'
arguments width_too_small --width 7
arguments width_twice -w 16 --width=16
# A Chinese argument is named in GBK on a pipe: typed as GBK for the POSIX
# program, and as UTF-8 that Wine turns into UTF-16 for the Windows one.
posix_with chinese_argument "$(printf '%s' '--帮助' | iconv -f UTF-8 -t GBK)"
windows_with chinese_argument C.UTF-8 '--帮助'
same_answer chinese_argument

if [ $failures -gt 0 ]; then exit 1; fi
echo "PASS: the Windows program writes the same bytes"
