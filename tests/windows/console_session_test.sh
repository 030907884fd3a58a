#!/usr/bin/env bash
# The Windows program in a console: Wine gives it a console on a tmux pane,
# so WriteConsoleW, ReadConsoleW and the key read of the pause all run. A
# session typed in UTF-8 shows its Chinese right, the pause takes one key
# without Enter, "BYE!" ends the run, and student.txt holds GBK. Ctrl-C ends
# a run with 130, at a menu, at a pause, and in the middle of a record,
# whose finished predecessors are saved. --help and a bad argument show
# their Chinese in the window. A typed line of 65,536 bytes is taken and one
# of 65,537 dropped. A plain run over a student.txt that holds records asks
# first: another key, Ctrl-C, r and y each do as they say.
#
# Usage: console_session_test.sh WINDOWS_PROGRAM
set -euo pipefail
program=$(realpath "${1:?usage: console_session_test.sh WINDOWS_PROGRAM}")
source "$(dirname "$0")/wine.sh"
source "$(dirname "$0")/../support/tmux.sh" iconv
pane=s:0.0
# Wine's console draws its window in place: the window alone is what it shows.
screen() { window; }
# Polls look every 0.2 s for 180 s at most, for Wine's slow start (a new
# prefix is made at the first) on a busy machine. The console draws the
# window a piece at a time, and after the program's end, so what must be
# gone is waited for too.
wait_seconds=180
poll_seconds=0.2

# Starts the program, with these arguments, in a new tmux session `s`, in a
# fresh working directory; its exit status lands in $work/status.
start() {
  tm kill-session -t s >/dev/null 2>&1 || true
  rm -rf "$work/run" "$work/status"
  mkdir "$work/run"
  # A run over records: the student file a test set in $seed_students.
  [ -z "${seed_students:-}" ] || cp "$seed_students" "$work/run/student.txt"
  local inner
  inner=$(printf 'cd %q && WINEPREFIX=%q WINEDEBUG=-all %q %q' \
    "$work/run" "$WINEPREFIX" "$wine" "$program"; [ $# -eq 0 ] || printf ' %q' "$@"
    printf '; echo $? > %q; exec sleep 600' "$work/status")
  tm new-session -d -s s -x 100 -y 50 "$inner"
}

shows() { [[ $(screen) == *"$1"* ]]; }
lacks() { [[ $(screen) != *"$1"* ]]; }
wait_for() { wait_until "\"$1\"" shows "$1"; }
wait_gone() { wait_until "\"$1\" to go: $2" lacks "$1"; }
type_line() {
  tm send-keys -t s:0.0 -l -- "$1"
  tm send-keys -t s:0.0 Enter
}

# The exit status once the run has ended.
ended() { [ -s "$work/status" ]; }
expect_status() {
  local end=$((SECONDS + 180))
  until ended || ((SECONDS >= end)); do sleep 0.2; done
  [ "$(cat "$work/status" 2>/dev/null)" = "$1" ] ||
    fail "the run did not end with status $1 (got $(cat "$work/status" 2>/dev/null || echo none))"
}

# From the main menu into student entry, and one student typed there.
enter_first_student() {
  type_line 1
  wait_for '请选择你要对学生记录进行的操作：'
  type_line 1
  wait_for '联系方式'
  type_line 'S1 张三 男 20 计算机 一班 123'
  wait_for '录入成功，继续录入输入y，返回上一级请按任意键：'
}
# student.txt holds exactly that student, in GBK.
expect_first_student_saved() {
  cmp -s <(iconv -f GBK -t UTF-8 "$work/run/student.txt") \
    <(printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS1\t张三\t男\t20\t计算机\t一班\t123\r\n') ||
    fail "$1: student.txt is not the first student in GBK: $(od -c "$work/run/student.txt")"
}

# What the machine shows of Wine when a console start shows nothing: the
# run's status if it ended, and Wine's processes.
wine_state() {
  echo "--- status: $(cat "$work/status" 2>/dev/null || echo 'none: still running') ---"
  echo "--- Wine's processes ---"
  ps -eo pid,etime,stat,args | grep -i '[w]ine\|[.]exe' || true
}
server=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")

# Whether the program shows the text within the seconds given. A run that
# has ended by then without it fails the test at once: Wine did start it.
shows_within() {
  local end=$((SECONDS + $1))
  until shows "$2"; do
    ended && ! shows "$2" && fail "the run ended without showing \"$2\""
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# A start with Wine's server ended first, so that none of an earlier run
# lingers into it.
start_on_a_fresh_server() {
  tm kill-session -t s >/dev/null 2>&1 || true
  "$server" -k >/dev/null 2>&1 || true
  "$server" -w >/dev/null 2>&1 || true
  start "$@"
}

# A start in a console, up to the main menu's prompt. Wine has been seen
# to show nothing at all for minutes at a console on a fresh machine; such
# a start is shown here, Wine's server is ended, and the program started
# once more. If that too shows nothing, Wine's own command interpreter is
# asked to print a line in a pane: if it can, the program is at fault and
# the test fails; if it cannot either, Wine cannot run a console program on
# this machine's terminals and the test is skipped, with what Wine printed.
start_at_menu() { start_showing '请输入：' "$@"; }
# The same up to a text of its own, with these arguments.
start_showing() {
  local first=$1
  shift
  start "$@"
  shows_within 45 "$first" && return
  echo "NOTE: a start showed nothing in 45 s; Wine's server is ended and it starts again"
  screen
  wine_state
  start_on_a_fresh_server "$@"
  shows_within 120 "$first" && return
  echo "--- the second start's screen ---"
  screen
  wine_state
  tm new-session -d -s probe -x 100 -y 50 \
    "$(printf 'cd %q && WINEPREFIX=%q %q cmd /c echo WINE-CONSOLE-OK; exec sleep 600' \
      "$work" "$WINEPREFIX" "$wine")"
  local end=$((SECONDS + 60))
  until [[ $(tm capture-pane -p -t probe:0.0) == *WINE-CONSOLE-OK* ]]; do
    if ((SECONDS >= end)); then
      echo "--- Wine's command interpreter in a pane ---"
      tm capture-pane -p -t probe:0.0
      echo "SKIP: Wine shows no console program on a terminal here, its own neither"
      exit 77
    fi
    sleep 0.2
  done
  fail "Wine's own console program shows its line in a pane, but the program showed nothing"
}

# No server of an earlier test's runs lingers into the first console.
"$server" -k >/dev/null 2>&1 || true
"$server" -w >/dev/null 2>&1 || true
start_at_menu
wait_for '请选择你要进行的操作：'
# A line GBK cannot hold is dropped whole: its "1" does not open a menu.
type_line '1 😀'
wait_for '输入含有GBK无法表示的字符，该行已忽略。'
[[ $(screen) != *'请选择你要对学生记录进行的操作'* ]] || fail "the dropped line was used"
enter_first_student
type_line n
wait_for '请选择你要进行的操作：'
wait_gone '录入成功' "the entry screen was not cleared"
type_line 4
wait_for '共有学生信息：1 条'
wait_for '请按任意键继续. . .'
tm send-keys -t s:0.0 -l x  # one key, no Enter
wait_for '请选择你要进行的操作：'
wait_gone '共有学生信息' "the pause did not end on one key"
type_line 5
expect_status 0
bye_first() { [[ $(screen | head -1) == BYE!* ]]; }
wait_until "BYE! alone on a cleared screen" bye_first
expect_first_student_saved "after the session"

# Ctrl-C ends the run with 130, at a menu and at a pause.
start_at_menu
tm send-keys -t s:0.0 C-c
expect_status 130
start_at_menu
type_line 4
wait_for '请按任意键继续. . .'
tm send-keys -t s:0.0 C-c
expect_status 130

# Ctrl-C in the middle of the second student: the first one is saved.
start_at_menu
enter_first_student
type_line y
type_line 'S2 李四'
tm send-keys -t s:0.0 C-c
expect_status 130
expect_first_student_saved "after Ctrl-C"

# The command line's answers reach a console window as Chinese too, and
# touch no file.
start --help
expect_status 0
wait_for '用法：course-select [选项]'
wait_for '-V, --version        显示版本号并退出'
start --bogus
expect_status 2
wait_for 'course-select: 无法识别的参数“--bogus”；用 course-select --help 查看用法。'
[ -z "$(ls -A "$work/run")" ] || fail "a refused command line made a file: $(ls -A "$work/run")"

# A typed line of 65,536 GBK bytes is an answer; one of 65,537 is dropped
# with its message, and the run goes on. Each is its start and 32,767
# two-byte characters, sent in pieces small enough for the pane to take.
type_long_line() {
  local line k
  line="$1$(printf '中%.0s' $(seq 32767))"
  for ((k = 0; k < ${#line}; k += 500)); do tm send-keys -t s:0.0 -l -- "${line:k:500}"; done
  tm send-keys -t s:0.0 Enter
}
start_at_menu
type_long_line '5  '
wait_for '输入行过长（最多65536字节），该行已忽略。'
[ ! -s "$work/status" ] || fail "a line of 65,537 bytes was taken: the run ended"
type_long_line '5 '
expect_status 0

# A plain run over a student.txt that holds records asks first, in the
# console, and one key decides: another key ends the run leaving the file
# as it was, Ctrl-C with 130, r goes on from it as --resume would, y starts
# from empty tables and the first student entered rewrites it.
seed_students="$work/seed-student.txt"
printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS7\t王五\t男\t22\t数学\t二班\t140\r\n' |
  iconv -f UTF-8 -t GBK >"$seed_students"
question_end='按其他键退出，不改动任何文件：'
expect_seed_kept() {
  cmp -s "$seed_students" "$work/run/student.txt" || fail "$1: student.txt was changed"
  [ "$(ls -A "$work/run")" = student.txt ] || fail "$1: a file was made: $(ls -A "$work/run")"
}
start_showing "$question_end"
wait_for '注意：当前目录中的文件已有记录：'
wait_for 'student.txt：1 条记录'
lacks '请输入：' || fail "a screen was shown before the answer"
tm send-keys -t s:0.0 -l x
wait_for '已退出，没有改动任何文件。'
expect_status 0
expect_seed_kept "after another key"

start_showing "$question_end"
tm send-keys -t s:0.0 C-c
expect_status 130
expect_seed_kept "after Ctrl-C"

start_showing "$question_end"
tm send-keys -t s:0.0 -l r
wait_for '已载入学生 1 条、课程 0 条、选课记录 0 条。'
wait_for '请输入：'
type_line 1
wait_for '请选择你要对学生记录进行的操作：'
type_line 3
wait_for '选择要进行的操作：'
shows 'S7' || fail "r did not go on from student.txt"
type_line 3
type_line 4
wait_for '请选择你要进行的操作：'
type_line 5
expect_status 0
expect_seed_kept "after r"

start_showing "$question_end"
tm send-keys -t s:0.0 -l y
wait_for '请输入：'
lacks '已载入' || fail "y loaded the files"
enter_first_student
type_line n
wait_for '请选择你要进行的操作：'
type_line 5
expect_status 0
expect_first_student_saved "after y"
seed_students=

echo "PASS: sessions in a Windows console"
