#!/usr/bin/env bash
# The terminal's manners, typed into bash in a tmux pane: the shell's screen
# and scrollback after a run as before it, with BYE! on a line of its own;
# Ctrl-Z then fg at a menu and at a pause draws the screen again and the run
# goes on (after bg nothing is drawn); the line editor's keys, Up, a Chinese
# value edited with Left and Backspace, a pasted block of several lines, a
# resize while typing; Up recalling typed text but no menu's answer;
# Ctrl-C clears a typed line, and on an empty line ends the run with 130
# and the shell's screen back.
#
# Usage: terminal_test.sh PROGRAM
# Exits 77 (skipped) when tmux, bash or iconv is missing.
set -euo pipefail

program=${1:?usage: terminal_test.sh PROGRAM}
source "$(dirname "$0")/../support/tmux.sh" bash iconv
program=$(realpath "$program")
run_dir="$work/run"
mkdir "$run_dir"

tm new-session -d -s shell -x 80 -y 24 "env -i HOME=$work HISTFILE=/dev/null TERM=screen LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile"
tm set-option -t shell window-size manual >/dev/null 2>&1 || true
pane=shell:0.0

window_has() { local s; s=$(window); [[ $s == *"$1"* ]]; }
window_lacks() { local s; s=$(window); [[ $s != *"$1"* ]]; }
count_in_window() { local s; s=$(window); grep -cF -- "$1" <<<"$s" || true; }
wait_for() { wait_until "\"$1\"" window_has "$1"; }
type_line() {
  tm send-keys -t "$pane" -l -- "$1"
  tm send-keys -t "$pane" Enter
}
keys() { tm send-keys -t "$pane" "$@"; }
text() { tm send-keys -t "$pane" -l -- "$1"; }
# The last row of the window that holds text.
last_row() { window | awk 'NF { last = $0 } END { print last }'; }
last_row_is() { [ "$(last_row)" = "$1" ]; }

home_title='请选择你要进行的操作：'
prompt='                        请输入：'
pause='请按任意键继续. . .'
stats_one='共有学生信息：1 条'
question='录入成功，继续录入输入y，返回上一级请按任意键：'

# --- the shell's screen before the run: 60 lines, most in the scrollback
wait_until "the shell's prompt" window_has '$'
type_line 'for n in $(seq 60); do echo "line $n"; done'
wait_for 'line 60'
before=$(screen)
[[ $before == *'line 1'* ]] || fail "the scrollback does not hold the first line"

type_line "cd $run_dir && $program"
wait_for "$home_title"
window_lacks 'line 60' || fail "the run does not keep to a screen of its own"

# --- a student: S1, Left, 0 makes S01; a Chinese name edited
type_line 1
wait_for '请选择你要对学生记录进行的操作：'
type_line 1
wait_for '联系方式'
text S1
keys Left
text 0
keys Enter
text '张三李'
keys Left BSpace
wait_until "the name as edited" last_row_is '张李'
keys Enter
type_line '男 20 计算机 一班 138'
wait_for "$question"
type_line n
wait_for "$home_title"

# --- Up brings back the lines of the record, never a menu's answer (4)
# nor a question's (n); Ctrl-C with text typed clears the line
type_line 4
wait_for "$stats_one"
text x
wait_for "$home_title"
keys Up
wait_until "the line brought back" last_row_is "${prompt}男 20 计算机 一班 138"
keys Up
wait_until "the line before it" last_row_is "${prompt}张李"
keys Down
wait_until "the last line again" last_row_is "${prompt}男 20 计算机 一班 138"
keys C-c
wait_until "the line cleared by Ctrl-C" last_row_is "$prompt"
type_line 4
wait_for "$stats_one"

# --- Ctrl-Z at a pause, bg draws nothing, fg draws the pause again
keys C-z
wait_for 'Stopped'
window_lacks "$pause" || fail "the pause is still shown on the shell's screen"
type_line bg
wait_for '[1]+'
# In the background it stops again at its next read, drawing nothing; the
# shell tells so at its next prompt.
stopped_again() { keys Enter; sleep 0.1; [ "$(count_in_window 'Stopped')" -ge 2 ]; }
wait_until "the program to stop again in the background" stopped_again
window_lacks "$home_title" || fail "the program drew its screen after bg"
window_lacks "$pause" || fail "the program drew its pause after bg"
type_line fg
wait_for "$pause"
wait_until "the statistics drawn again" window_has "$stats_one"
text x
wait_for "$home_title"

# --- Ctrl-Z at a menu with a part of a line typed; fg shows both again
text 4
wait_until "the typed 4" last_row_is "${prompt}4"
keys C-z
wait_for 'Stopped'
type_line fg
wait_for "$home_title"
wait_until "the typed part drawn again" last_row_is "${prompt}4"
keys Enter
wait_for "$stats_one"
text x
wait_for "$home_title"

# --- a pasted block of several lines feeds the reads that follow
tm set-buffer -b block $'1\n4\n4\n'
tm paste-buffer -r -b block -t "$pane"
wait_for "$stats_one"
text x
wait_for "$home_title"

# --- a resize while typing: the line drawn again, wrapped, still edited right
text 'abcdefghijklmnopqrstuvwxyz0123456789'
wait_until "the typed line" last_row_is "${prompt}abcdefghijklmnopqrstuvwxyz0123456789"
tm resize-window -t shell -x 50 -y 24
wait_until "the line wrapped at 50 columns" last_row_is 'stuvwxyz0123456789'
window_has "${prompt}abcdefghijklmnopqr" || fail "the wrapped line's first row is wrong"
keys Home
text X
wait_until "the X at the start" last_row_is 'rstuvwxyz0123456789'
window_has "${prompt}Xabcdefghijklmnopq" || fail "the edit after the resize is wrong"
keys C-e C-u
wait_until "the emptied line" last_row_is "$prompt"
type_line 5

# --- the shell's screen and scrollback as before, then BYE! on its own line
wait_until "the shell's prompt after BYE!" last_row_is '$'
after=$(screen)
[[ $after == "$before"* ]] || fail "the scrollback before the run was changed"
rest=${after#"$before"}
[[ $rest == *$'\nBYE!\n$' ]] || fail "the run did not end with BYE! on a line of its own: $rest"
[[ $rest != *'请'* ]] || fail "the program's screens were left on the shell's screen"
cursor=$(tm display-message -p -t "$pane" '#{cursor_x}')
[ "$cursor" = 2 ] || fail "the shell's prompt is not on a line of its own (cursor at $cursor)"

# --- what was typed is what was stored (GBK on the disk)
grep -q $'^S01\t张李\t男\t20\t计算机\t一班\t138\r$' <(iconv -f GBK -t UTF-8 "$run_dir/student.txt") ||
  fail "student.txt: $(od -c "$run_dir/student.txt" | head)"

# --- Ctrl-C at a prompt clears the line, and on an empty one ends the run:
# status 130 and the shell's screen back
before=$(screen)
type_line "$program"
# The first run left a student in student.txt: the run asks first, on the
# shell's screen, and y starts it as asked.
wait_for 'student.txt：1 条记录'
wait_for '按其他键退出，不改动任何文件：'
text y
wait_for "$home_title"
text 12
keys C-c
wait_until "the typed 12 cleared by Ctrl-C" last_row_is "$prompt"
keys C-c
wait_until "the shell's prompt after Ctrl-C" last_row_is '$'
type_line 'echo "status=$?"'
wait_for 'status=130'
after=$(screen)
[[ $after == "$before"* ]] || fail "the scrollback before the interrupted run was changed"
[[ ${after#"$before"} != *'请'* ]] || fail "the interrupted run's screen was left behind"

echo "PASS: the terminal keeps the shell's screen and edits typed lines"
