#!/usr/bin/env bash
# The question before a plain run overwrites records, in a real terminal:
# bash in a tmux pane, a directory whose student.txt holds three students
# (and two empty lines the count leaves out) and whose course.txt holds one
# course. Each plain run asks on the shell's own screen, naming both files
# with their counts; any other key ends the run with status 0 and no file
# touched, Ctrl-C with 130, r goes on from the files as --resume would, y
# starts from empty tables, and a run with --resume asks nothing.
#
# Usage: start_question_test.sh PROGRAM
# Exits 77 (skipped) when tmux, bash or iconv is missing.
set -euo pipefail

program=${1:?usage: start_question_test.sh PROGRAM}
source "$(dirname "$0")/../support/tmux.sh" bash iconv
program=$(realpath "$program")
run_dir="$work/run"
mkdir "$run_dir"

students=$(printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS1\t张三\t男\t20\t计算机\t一班\t138\r\nS2\t李四\t女\t21\t计算机\t一班\t139\r\nS3\t王五\t男\t22\t数学\t二班\t140\r\n\r\n\r\nx')
printf '%s' "${students%x}" | iconv -f UTF-8 -t GBK >"$run_dir/student.txt"
printf '代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\nC1\t高数\t必修\t64\t4\t1\t\t0\r\n' |
  iconv -f UTF-8 -t GBK >"$run_dir/course.txt"
saved=$(cd "$run_dir" && md5sum student.txt course.txt)

tm new-session -d -s shell -x 100 -y 30 "env -i HOME=$work HISTFILE=/dev/null TERM=screen LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile"
tm set-option -t shell window-size manual >/dev/null 2>&1 || true
pane=shell:0.0

window_has() { local s; s=$(window); [[ $s == *"$1"* ]]; }
wait_for() { wait_until "\"$1\"" window_has "$1"; }
type_line() {
  tm send-keys -t "$pane" -l -- "$1"
  tm send-keys -t "$pane" Enter
}
keys() { tm send-keys -t "$pane" "$@"; }
last_row() { window | awk 'NF { last = $0 } END { print last }'; }
last_row_is() { [ "$(last_row)" = "$1" ]; }

question='注意：当前目录中的文件已有记录：
  student.txt：3 条记录
  course.txt：1 条记录
不带 --resume 运行时，程序从空表开始，哪张表一有改动，
就用本次运行的记录重写它的文件，文件中原有的记录随之丢失。
按 r 从这些文件接着工作（如同 --resume），按 y 仍从空表开始，
按其他键退出，不改动任何文件：'
home_title='请选择你要进行的操作：'

# Starts a run from a cleared shell window, with these arguments.
run() {
  keys C-l
  wait_until "a cleared window" last_row_is '$'
  type_line "cd $run_dir && $program $*"
}
# The question stands on the shell's screen under the command, whole.
expect_question() {
  wait_for '按其他键退出，不改动任何文件：'
  local s
  s=$(window)
  [[ $s == *"--capacity 5"$'\n'"$question"* ]] || fail "the question is not on the shell's screen as it should be"
}
expect_status() {
  wait_until "the shell's prompt" last_row_is '$'
  type_line 'echo "status=$?"'
  wait_for "status=$1"
}
files_untouched() {
  [ "$(cd "$run_dir" && md5sum student.txt course.txt)" = "$saved" ] || fail "$1: a file was changed"
  [ "$(ls -A "$run_dir")" = "$(printf 'course.txt\nstudent.txt')" ] || fail "$1: a file was made: $(ls -A "$run_dir")"
}

# --- any other key: the run ends, status 0, nothing written
run --capacity 5
expect_question
keys x
wait_for '已退出，没有改动任何文件。'
expect_status 0
window_has "$home_title" && fail "a screen was shown after x"
files_untouched "after x"

# --- Ctrl-C: status 130, nothing written
run --capacity 5
expect_question
keys C-c
expect_status 130
files_untouched "after Ctrl-C"

# --- r: as --resume, the three students listed; nothing written on the way
run --capacity 5
expect_question
keys r
wait_for '已载入学生 3 条、课程 1 条、选课记录 0 条。'
wait_for "$home_title"
type_line 1
wait_for '请选择你要对学生记录进行的操作：'
type_line 3
wait_for '选择要进行的操作：'
window_has 'S3      王五' || fail "the resumed run does not list the students of student.txt"
type_line 3
type_line 4
wait_for "$home_title"
type_line 5
expect_status 0
files_untouched "after r"

# --- y: empty tables, and the first student entered rewrites student.txt
run --capacity 5
expect_question
keys y
wait_for "$home_title"
type_line 1
wait_for '请选择你要对学生记录进行的操作：'
type_line 1
wait_for '联系方式'
type_line 'S9 赵六 男 20 计算机 一班 141'
wait_for '录入成功，继续录入输入y，返回上一级请按任意键：'
type_line n
wait_for "$home_title"
type_line 5
expect_status 0
[ "$(iconv -f GBK -t UTF-8 "$run_dir/student.txt")" = "$(printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\nS9\t赵六\t男\t20\t计算机\t一班\t141\r')" ] ||
  fail "y did not start from empty tables: $(od -c "$run_dir/student.txt" | head)"

# --- with --resume nothing is asked
run --capacity 5 --resume
wait_for "$home_title"
window_has '注意：' && fail "a resumed run asked the question"
type_line 5
expect_status 0

echo "PASS: the question before a plain run, in a terminal"
