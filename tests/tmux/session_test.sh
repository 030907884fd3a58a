#!/usr/bin/env bash
# A whole session in a real terminal: the program runs in tmux under a UTF-8
# locale, keys are typed with send-keys and the screen is read back with
# capture-pane. Checks that the Chinese text shows right, that each screen
# that clears starts on an empty window, that "BYE!" is the last thing shown
# and stands on the shell's screen on a line of its own after the run, and
# that the export files hold GBK.
#
# Usage: session_test.sh PROGRAM
# Exits 77 (skipped) when tmux or iconv is missing.
set -euo pipefail

program=${1:?usage: session_test.sh PROGRAM}
source "$(dirname "$0")/../support/tmux.sh" iconv
program=$(realpath "$program")
run_dir="$work/run"
status_file="$work/status"
mkdir "$run_dir"

# The shell around the program records its exit status and then keeps the
# pane open, silent, so that the program's last screen stays to be read.
inner=$(printf 'cd %q && LC_ALL=C.UTF-8 %q; echo $? > %q; exec sleep 600' \
  "$run_dir" "$program" "$status_file")
tm new-session -d -s session -x 100 -y 50 "$inner"
pane=session:0.0

# Each check captures the screen once and looks at that text.
screen_has() { local s; s=$(screen); [[ $s == *"$1"* ]]; }
screen_matches() { local s; s=$(screen); grep -qE -- "$1" <<<"$s"; }
screen_is() { [ "$(screen)" = "$1" ]; }
wait_for() { wait_until "\"$1\"" screen_has "$1"; }
# The whole screen, exactly: text before a clear would still be there.
wait_for_screen() {
  local what=$1 expected=$2 end=$((SECONDS + wait_seconds))
  until screen_is "$expected"; do
    if ((SECONDS >= end)); then
      echo "--- expected ($what) ---"
      printf '%s\n' "$expected"
      fail "the screen is not exactly $what"
    fi
    sleep "$poll_seconds"
  done
}
first_line_matches() {
  local s
  s=$(screen)
  grep -qE -- "$1" <<<"${s%%$'\n'*}" || fail "the screen does not begin with /$1/"
}
expect_absent() {
  if screen_has "$1"; then fail "\"$1\" should have been cleared away"; fi
}

type_line() {  # the text, then Enter
  tm send-keys -t "$pane" -l -- "$1"
  tm send-keys -t "$pane" Enter
}
press() { tm send-keys -t "$pane" -l -- "$1"; }  # one key, no Enter

banner='-------------------------欢迎进入Veltharnovia学生选课系统！----------------------'
menu_end='
                        请输入：'
home_screen="
$banner

                        请选择你要进行的操作：

                             1.学生操作
                             2.课程操作
                             3.开始选课
                             4.选课统计
                             5.退出系统
$menu_end"
record_menu() {
  printf '\n%s\n\n                 请选择你要对%s记录进行的操作：\n\n%s\n%s\n%s\n%s\n%s' \
    "$banner" "$1" \
    '                             1.添加' \
    '                             2.查询' \
    '                             3.显示' \
    '                             4.返回主页面' \
    "$menu_end"
}
student_screen=$(record_menu 学生)
course_screen=$(record_menu 课程)
pause='请按任意键继续. . .'
student_row=' +2024001 +张三 +男 +20 +计算机 +一班 +138000$'

# --- the main menu, in the program's colours
wait_for_screen "the main menu" "$home_screen"
colours=$(tm capture-pane -e -p -t "$pane")
[[ $colours == *$'\e[36m'* && $colours == *$'\e[107m'* ]] ||
  fail "the text is not aqua on bright white"

# --- a student with a Chinese name
type_line 1
wait_for_screen "the student menu" "$student_screen"
type_line 1
student_titles='^学号 +姓名 +性别 +年龄 +系别 +班级 +联系方式$'
wait_until "the student titles" screen_matches "$student_titles"
first_line_matches "$student_titles"
type_line '2024001 张三 男 20 计算机 一班 138000'
wait_for '录入成功，继续录入输入y，返回上一级请按任意键：'
screen_has '2024001 张三 男 20 计算机 一班 138000' || fail "the typed line does not show right"
type_line n
wait_for_screen "the main menu after entry" "$home_screen"

# --- looked up by name
type_line 1
wait_for_screen "the student menu" "$student_screen"
type_line 2
wait_for_screen "the search menu" $'\n请选择查询方式：\n  1.学号查询\n  2.姓名查询\n请选择：'
type_line 2
wait_for_screen "the name prompt" $'\n输入学生的姓名:'
type_line 张三
wait_for "$pause"
first_line_matches '^查找成功!$'
screen_matches '^ +学号 +姓名 +性别 +年龄 +系别 +班级 +联系方式$' || fail "no column header"
screen_matches "^$student_row" || fail "the student found is not shown"
press x
wait_for_screen "the student menu after the pause" "$student_screen"

# --- listed
type_line 3
wait_for '选择要进行的操作：'
expect_absent '请选择你要对学生记录进行的操作'
screen_matches "^$student_row" || fail "the list does not show the student"
type_line 3
wait_for_screen "the student menu after the list" "$student_screen"
type_line 4
wait_for_screen "the main menu" "$home_screen"

# --- a course
type_line 2
wait_for_screen "the course menu" "$course_screen"
type_line 1
course_titles='^代码 +名称 +性质 +总学时 +学分 +开课学期$'
wait_until "the course titles" screen_matches "$course_titles"
first_line_matches "$course_titles"
type_line 'C001 高等数学 必修 64 4 1'
wait_for '录入成功，继续录入输入y，返回上一级请按任意键：'
type_line n
wait_for_screen "the main menu after course entry" "$home_screen"

# --- the course chosen for the student
type_line 3
wait_for_screen "the selection screen" "
$banner

                 请输入选课人学号："
type_line 2024001
wait_for '请输入选修课程号：'
type_line C001
wait_for "$pause"
screen_has '                 录入成功!' || fail "the selection was not recorded"
press x
wait_for_screen "the main menu after the selection" "$home_screen"

# --- the statistics
type_line 4
wait_for_screen "the statistics" "
$banner

                     共有学生信息：1 条
                     共有课程信息：1 条

                        选课记录 1 条：
                     ================
                     第1条
                     学生学号：2024001
                     学生姓名：张三
                     课程号：C001
                     课程名：高等数学

            $pause"
press x
wait_for_screen "the main menu after the statistics" "$home_screen"

# --- the end: the shell's screen (empty here) back, with BYE! on a line of
# its own and the cursor at the start of the next one
type_line 5
wait_until "the program to end" test -s "$status_file"
[ "$(cat "$status_file")" = 0 ] || fail "exit status $(cat "$status_file")"
wait_for_screen "BYE! alone" 'BYE!'
cursor=$(tm display-message -p -t "$pane" '#{cursor_x},#{cursor_y}')
[ "$cursor" = 0,1 ] || fail "the cursor is at $cursor, not on the line after BYE!"

# --- the export files hold GBK, not the UTF-8 that was typed
expect_file() {  # file, its content in UTF-8
  local file="$run_dir/$1"
  [ -f "$file" ] || fail "$1 is missing"
  cmp -s <(iconv -f GBK -t UTF-8 "$file") <(printf '%s' "$2") ||
    fail "$1 is not the expected text in GBK: $(od -c "$file")"
  if iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1; then fail "$1 holds UTF-8"; fi
}
expect_file student.txt $'学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n2024001\t张三\t男\t20\t计算机\t一班\t138000\r\n'
expect_file course.txt $'代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\nC001\t高等数学\t必修\t64\t4\t1\t\t0\r\n'
LC_ALL=C grep -q $'^2024001\t\xd5\xc5\xc8\xfd\t' "$run_dir/student.txt" ||
  fail "the name is not the four GBK bytes of 张三"

echo "PASS: a whole session in tmux"
