# Sourced by the tests that kill or fault a run at its system calls: the
# records they start from, three students, two courses and four
# selections (S1's among them), typed in by one run of the program.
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
