# Sourced by the install and package tests: the same session through the
# program under test and through the program just built, each in a fresh
# directory under $work, must end with BYE! and give the same screens and
# the same export file. Calls the caller's fail for each difference.
#
#   same_session NAME PROGRAM INPUT FILE
same_session() {
  local name=$1 program=$2 input=$3 file=$4
  mkdir "$work/$name" "$work/built"
  printf '%s' "$input" > "$work/input"
  (cd "$work/$name" && LC_ALL=C "$program" < ../input > ../$name.out)
  (cd "$work/built" && LC_ALL=C "$built_program" < ../input > ../built.out)
  [[ $(cat "$work/$name.out") == *"BYE!"$'\e[0m' ]] || fail "the $name program did not end with BYE!"
  cmp -s "$work/$name.out" "$work/built.out" || fail "the $name program's screens differ"
  cmp -s "$work/$name/$file" "$work/built/$file" || fail "the $name program's $file differs"
}
