# Sourced by the tests that kill or fault a run at its system calls: the
# records they start from, three students, two courses and four
# selections (S1's among them), typed in by one run of the program; and
# the changes they then make.
#
#   make_first_records DIR ARGUMENT...
#
# runs $program with the arguments in DIR (made here) on that session, and
# stops the test when the run fails. The session is left in DIR.in.
make_first_records() {
  local dir=$1
  shift
  mkdir "$dir"
  printf '%s' '1
1
S1 a m 19 cs c1 101
y
S2 b f 20 ma c2 102
y
S3 c m 21 ph c3 103
n
2
1
C1 math bx 64 4 t1
y
C2 art xx 32 2 t2
n
3
S1
C1

3
S2
C1

3
S3
C2

3
S1
C2

5
' >"$dir.in"
  (cd "$dir" && "$program" "$@" <"$dir.in" >/dev/null) || { echo "FAIL: the first run"; exit 1; }
}

# The session of the tests that kill or fault a run, one change to each
# step: entries, choices, key edits of a student and of a course that
# selections name, removals of a student and of a course that have
# selections, an entry after them and a choice.
#
#   set_change_steps
#
# sets the array `steps` and `changes`, their count.
set_change_steps() {
  steps=(
    $'1\n1\nS4 d m 20 cs c1 104\n'
    $'y\nS5 e f 21 ma c2 105\n'
    $'n\n3\nS4\nC1\n'
    $'\n3\nS5\nC2\n'
    $'\n1\n3\n1\nS1\nS9 a m 19 cs c1 101\n'
    $'\n4\n2\n3\n1\nC1\nC7 math bx 64 4 t1\n'
    $'\n4\n1\n3\n2\nS2\n'
    $'\n4\n2\n3\n2\nC2\n'
    $'\n4\n2\n1\nC3 phy bx 32 2 t3\n'
    $'n\n3\nS9\nC3\n'
  )
  changes=${#steps[@]}
}
