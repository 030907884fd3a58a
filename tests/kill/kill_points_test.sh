#!/bin/bash
# A save-heavy resumed session (entries, choices, key edits, removals of
# records that have selections) killed at every call in turn of openat,
# write, fsync, fdatasync, rename, renameat2, unlink, unlinkat and
# ftruncate; then a recovering start, and that start too killed at each
# of its calls before a third start. Every start that runs to its end must
# load, and leave the files as they stood before the change in flight at
# the kill or as they stand after it, with no piece of a save left.
#
#   kill_points_test.sh PROGRAM [JOBS]
#
# Skipped (77) where strace is missing or may not trace.
set -u
program=$(realpath "$1")
jobs=${2:-$(nproc)}
calls=openat,write,fsync,fdatasync,rename,renameat2,unlink,unlinkat,ftruncate

source "$(dirname "$0")/../support/traced.sh"
source "$(dirname "$0")/../support/first_records.sh"
export program work calls

# What the first run leaves: three students, two courses, four selections.
make_first_records "$work/base" --resume

set_change_steps
printf '%s' "${steps[@]}" $'\n5\n' >"$work/session.in"
printf '5\n' >"$work/look.in"

# The state of a directory: its three files' bytes.
state_of() {
  local f
  for f in student.txt course.txt select.txt; do
    if [ -e "$1/$f" ]; then md5sum <"$1/$f"; else echo missing; fi
  done | md5sum | cut -d' ' -f1
}
export -f state_of

# The state after each number of changes: the session's first steps, then
# the end of input.
for ((c = 0; c <= changes; c++)); do
  rm -rf "$work/prefix" && cp -a "$work/base" "$work/prefix"
  printf '%s' "${steps[@]:0:c}" >"$work/prefix.in"
  (cd "$work/prefix" && "$program" --resume <"$work/prefix.in" >/dev/null 2>&1) ||
    { echo "FAIL: the session's first $c steps"; exit 1; }
  state_of "$work/prefix" >"$work/state.$c"
done

# The session traced whole: which call is which, and how many changes are
# made before it. A change is made by an append to one of the files, or
# by the rename that puts a commit record in place.
rm -rf "$work/traced" && cp -a "$work/base" "$work/traced"
(cd "$work/traced" &&
  strace -o "$work/session.trace" -e trace="$calls,close" "$program" --resume \
    <"$work/session.in" >/dev/null) || { echo "FAIL: the traced session"; exit 1; }
cmp -s "$work/state.$changes" <(state_of "$work/traced") ||
  { echo "FAIL: the whole session does not end as its steps do"; exit 1; }
awk -v kinds="$calls" '
  BEGIN { n = split(kinds, k, ","); for (i = 1; i <= n; i++) killable[k[i]] = 1; made = 0 }
  {
    name = substr($0, 1, index($0, "(") - 1)
    if (!(name in killable) && name != "close") next
    result = $NF
    if (name in killable) print name, ++seen[name], made
    if (name == "openat" && result >= 0 && $0 ~ /O_APPEND/ && $0 ~ /"(student|course|select)\.txt"/)
      appending[result] = 1
    else if (name == "close") { fd = substr($0, 7) + 0; delete appending[fd] }
    else if (name == "write") { fd = substr($0, 7) + 0; if (fd in appending) made++ }
    else if (name ~ /^rename/ && $0 ~ /, "\.course-select\.commit"\)/) made++
  }' "$work/session.trace" >"$work/points"

# What one start that must load comes to: "refused" (a status but 0, or
# no opening line), "pieces" (a piece of a save left), or the state it
# leaves.
start_outcome() {
  local dir=$1 out status
  out=$(cd "$dir" && "$program" --resume <"$work/look.in" 2>&1)
  status=$?
  local loaded
  loaded=$(printf '\xd2\xd1\xd4\xd8\xc8\xeb')  # the opening line's first word, GBK
  if [ $status -ne 0 ] || [[ "$out" != *"$loaded"* ]]; then
    echo refused
  elif ls -A "$dir" | grep -q '^\.'; then
    echo pieces
  else
    state_of "$dir"
  fi
}
export -f start_outcome

# The verdict on an outcome, given the states allowed.
verdict() {
  case $1 in
    refused | pieces) echo "$1" ;;
    *) if [[ " $2 " == *" $1 "* ]]; then echo loaded; else echo neither; fi ;;
  esac
}
export -f verdict

# Every file of a directory, hidden ones too, by name and bytes.
whole_state() {
  (cd "$1" && for f in $(ls -A | sort); do echo "$f"; md5sum <"$f"; done) | md5sum | cut -d' ' -f1
}
export -f whole_state

# Kills the program in $1 at call $2 number $3, reading $4: whether it was
# killed there.
killed_at() {
  local dir=$1 call=$2 n=$3 input=$4 trace
  trace=$(mktemp "$work/trace.XXXXXX")
  (cd "$dir" && strace -o "$trace" -e trace="$call" -e inject="$call:signal=KILL:when=$n" \
    "$program" --resume <"$input" >/dev/null 2>&1) 2>/dev/null
  grep -q 'killed by SIGKILL' "$trace"
  local was=$?
  rm -f "$trace"
  return $was
}
export -f killed_at

# What the starts after a kill come to: the recovering start, and the
# recovering start killed at each of its calls before a third start. They
# depend on the killed run's directory alone, so kill points that leave
# the same directory share them.
starts_after() {
  local killed=$1 job=$2 cached
  cached="$work/cache/$(whole_state "$killed")"
  # One job works them out; another that meets the same directory waits.
  if ! mkdir "$cached.taken" 2>/dev/null; then
    while [ ! -e "$cached" ]; do sleep 0.05; done
  else
    {
      cp -a "$killed" "$job/recovering"
      echo "start $(start_outcome "$job/recovering")"
      local again m
      for again in ${calls//,/ }; do
        for ((m = 1; ; m++)); do
          rm -rf "$job/again" && cp -a "$killed" "$job/again"
          killed_at "$job/again" "$again" "$m" "$work/look.in" || break
          echo "start-killed-at-$again-$m $(start_outcome "$job/again")"
        done
      done
    } >"$cached.$$" && mv "$cached.$$" "$cached"
  fi
  cat "$cached"
}
export -f starts_after

# One kill point of the session: the starts after it, each judged against
# the states before and after the change in flight.
one_point() {
  local call=$1 n=$2 made=$3 job="$work/job.$1.$2" allowed label outcome
  mkdir "$job" && cp -a "$work/base" "$job/killed"
  killed_at "$job/killed" "$call" "$n" "$work/session.in" || { echo "$call $n - not reached"; return; }
  allowed=$(cat "$work/state.$made")
  [ -e "$work/state.$((made + 1))" ] && allowed="$allowed $(cat "$work/state.$((made + 1))")"
  starts_after "$job/killed" "$job" | while read -r label outcome; do
    echo "$call $n $label $(verdict "$outcome" "$allowed")"
  done
  rm -rf "$job"
}
export -f one_point

mkdir "$work/cache"
xargs -P "$jobs" -L 1 bash -c 'one_point "$@"' _ <"$work/points" >"$work/results"

points=$(wc -l <"$work/points")
starts=$(grep -c ' start' "$work/results")
refused=$(grep -c ' refused$' "$work/results")
neither=$(grep -c ' neither$' "$work/results")
pieces=$(grep -c ' pieces$' "$work/results")
echo "$points kill points of the session ($(cut -d' ' -f1 "$work/points" | sort | uniq -c | tr -s ' ' | tr '\n' ',' | sed 's/,$//'))"
echo "$starts starts checked: $refused refused, $neither neither before nor after, $pieces with pieces left"
grep -E ' (refused|neither|pieces)$' "$work/results" | head -20
[ "$starts" -gt "$points" ] || { echo "FAIL: too few starts were checked"; exit 1; }
[ "$refused" -eq 0 ] && [ "$neither" -eq 0 ] && [ "$pieces" -eq 0 ] || { echo FAIL; exit 1; }
echo ok
