#!/usr/bin/env bash
# A long screen paged in a real terminal: bash in a tmux pane of 100x30,
# a resumed run with --capacity over 300 students, their list shown a
# window at a time with the status line on the last row; Space, b, G and g
# move as they say, / finds a student by a key typed in Chinese and puts
# its row at the top, n tells when there is no other, Ctrl-Z and fg draw
# the page again, and q shows the last window, ending on the list's prompt
# with the cursor after it, from where the run goes on as ever.
#
# Usage: pager_test.sh PROGRAM
# Exits 77 (skipped) when tmux, bash or iconv is missing.
set -euo pipefail

program=${1:?usage: pager_test.sh PROGRAM}
source "$(dirname "$0")/../support/tmux.sh" bash iconv
program=$(realpath "$program")
run_dir="$work/run"
mkdir "$run_dir"

# S0001 to S0300; S0150 is 张三, the others N and their number.
{
  printf '学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\r\n'
  for i in $(seq 300); do
    name="N$i"
    [ "$i" = 150 ] && name=张三
    printf 'S%04d\t%s\tM\t20\tCS\tC1\t138\r\n' "$i" "$name"
  done
} | iconv -f UTF-8 -t GBK >"$run_dir/student.txt"

tm new-session -d -s shell -x 100 -y 30 "env -i HOME=$work HISTFILE=/dev/null TERM=screen LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile"
tm set-option -t shell window-size manual >/dev/null 2>&1 || true
pane=shell:0.0

window_has() { local s; s=$(window); [[ $s == *"$1"* ]]; }
window_lacks() { local s; s=$(window); [[ $s != *"$1"* ]]; }
wait_for() { wait_until "\"$1\"" window_has "$1"; }
type_line() {
  tm send-keys -t "$pane" -l -- "$1"
  tm send-keys -t "$pane" Enter
}
keys() { tm send-keys -t "$pane" "$@"; }
# Row n of the window (from 1), and its last row that holds text.
row() { window | sed -n "${1}p"; }
last_row() { window | awk 'NF { last = $0 } END { print last }'; }
last_row_is() { [ "$(last_row)" = "$1" ]; }
row_matches() { grep -qE -- "$2" <<<"$(row "$1")"; }
expect_row() {  # row, a pattern it matches, what it shows
  row_matches "$1" "$2" || fail "row $1 of the window is not $3: $(row "$1")"
}

# The list: two empty rows, its heading, a rule, then two rows a student
# (its row and an empty one), then the list's menu and its prompt: 609
# rows. A window of 30 shows 29 of them over the status line.
status() {
  printf -- '-- 第 %s-%s 行，共 609 行  空格 下一页  b 上一页  回车 下一行  / 查找  q 到末尾 --' "$1" "$2"
}
# Waits for the status line of rows first to last, and the first student
# row shown to be the one given (its row in the window, its key).
wait_for_page() {
  wait_until "the status line of rows $1-$2" last_row_is "$(status "$1" "$2")"
  expect_row "$3" "^ +$4 " "student $4"
}
list_prompt='  选择要进行的操作：'

wait_until "the shell's prompt" window_has '$'
type_line "cd $run_dir && $program --resume --capacity 500"
wait_for '请选择你要进行的操作：'
type_line 1
wait_for '请选择你要对学生记录进行的操作：'
type_line 3

# --- the first window: the heading on row 3, S0001 on row 5; the list's
# prompt not shown yet
wait_for_page 1 29 5 S0001
expect_row 3 '^ +学号 +姓名 +性别 +年龄 +系别 +班级 +联系方式$' "the heading"
window_lacks "$list_prompt" || fail "the list's prompt is shown before the last window"
cursor=$(tm display-message -p -t "$pane" '#{cursor_y}')
[ "$cursor" = 29 ] || fail "the cursor is on row $cursor, not on the status line"

# --- Space, b, G and g
keys Space
wait_for_page 30 58 2 S0014
keys b
wait_for_page 1 29 5 S0001
keys G
wait_until "the status line of the last rows" last_row_is "$(status 581 609)"
expect_row 29 "^$list_prompt\$" "the list's prompt"
keys g
wait_for_page 1 29 5 S0001

# --- / finds 张三 (row 303) and shows it at the top; n finds no other
tm send-keys -t "$pane" -l -- '/张三'
wait_until "the find typed on the status line" last_row_is '/张三'
keys Enter
wait_for_page 303 331 1 'S0150 +张三'
keys n
wait_until "the find told there is no other" last_row_is '未找到：张三'
expect_row 1 '^ +S0150 +张三 ' "the row found, still at the top"

# --- Ctrl-Z, then fg: the page drawn again, and paging goes on
keys C-z
wait_for 'Stopped'
type_line fg
wait_until "the page after fg" last_row_is "$(status 303 331)"
expect_row 1 '^ +S0150 +张三 ' "the row found, after fg"
keys Space
wait_for_page 332 360 2 S0165

# --- q: the last window, on the list's prompt, the cursor after it
keys q
wait_until "the list's prompt on the last row" last_row_is "$list_prompt"
window_lacks '行，共' || fail "the status line is still shown after q"
expect_row 28 '^ +3\.返回$' "the list's last choice"
cursor=$(tm display-message -p -t "$pane" '#{cursor_x},#{cursor_y}')
[ "$cursor" = 20,29 ] || fail "the cursor is at $cursor, not after the list's prompt"

# --- from the prompt the run goes on: the typed 3 stands after it
tm send-keys -t "$pane" -l 3
wait_until "the typed 3 after the prompt" last_row_is "${list_prompt}3"
keys Enter
wait_for '请选择你要对学生记录进行的操作：'
window_lacks 'S0300' || fail "the student menu is drawn over the list"
type_line 4
wait_for '请选择你要进行的操作：'
type_line 5
wait_until "the shell's prompt after BYE!" last_row_is '$'
type_line 'echo "status=$?"'
wait_for 'status=0'
after=$(screen)
[[ $after == *$'\nBYE!\n$ echo'* ]] || fail "the run did not end with BYE! on a line of its own"

echo "PASS: a long list paged in a terminal"
