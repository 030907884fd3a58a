#!/bin/bash
# The start that settles a commit record a run left with renames pending,
# with each of its calls of openat, read, rename, unlink, fsync and close in
# turn killed, failing with EIO and failing with EACCES; plain starts and
# resumed ones alike. The record counted, so the change is made: a start
# either carries it out whole (the three files as after the change, no
# piece left), or is killed, or refuses with one line and status 2, having
# changed no file but by renames the record had counted. The start after
# it, with nothing injected, loads the files as after the change.
#
#   settling_start_test.sh PROGRAM [JOBS]
#
# Skipped (77) where strace is missing or may not trace.
set -u
program=$(realpath "$1")
jobs=${2:-$(nproc)}
calls="openat read rename unlink fsync close"
faults="signal=KILL error=EIO error=EACCES"

source "$(dirname "$0")/../support/traced.sh"
source "$(dirname "$0")/../support/first_records.sh"
export program work

# Three students, two courses, four selections, S1's among them.
make_first_records "$work/base" --resume

# The change: S1's number becomes S9, which rewrites student.txt and
# select.txt in one commit. Its renames: the record's, then student.txt's,
# then select.txt's.
printf '1\n3\n1\nS1\nS9 a m 19 cs c1 101\n\n\n4\n5\n' >"$work/edit.in"
printf '5\n' >"$work/look.in"

# The bytes of each of the three files, one line each.
files_of() {
  local f
  for f in student.txt course.txt select.txt; do
    if [ -e "$1/$f" ]; then md5sum <"$1/$f" | cut -d' ' -f1; else echo missing; fi
  done
}
# The hidden files of a directory.
hidden_of() { ls -A "$1" | grep '^\.' || true; }
export -f files_of hidden_of

cp -a "$work/base" "$work/after"
(cd "$work/after" && "$program" --resume <"$work/edit.in" >/dev/null) ||
  { echo "FAIL: the edit alone"; exit 1; }
files_of "$work/after" >"$work/after.files"
cmp -s "$work/after.files" <(files_of "$work/base") && { echo "FAIL: the edit changed nothing"; exit 1; }

# The directories the edit leaves with its record pending: killed at
# student.txt's rename (both new contents waiting), and that rename
# failing (student.txt's waiting, select.txt's renamed).
prepare() {
  local name=$1 inject=$2
  cp -a "$work/base" "$work/$name"
  {
    (cd "$work/$name" && strace -o /dev/null -e trace=rename -e inject="rename:$inject:when=2" \
      "$program" --resume <"$work/edit.in" >/dev/null 2>&1)
  } 2>/dev/null
  [ -e "$work/$name/.course-select.commit" ] && [ -e "$work/$name/.student.txt.saving" ] ||
    { echo "FAIL: $name left no record with a rename pending: $(ls -A "$work/$name")"; exit 1; }
  files_of "$work/$name" >"$work/$name.files"
  hidden_of "$work/$name" >"$work/$name.hidden"
}
prepare killed-at-rename signal=KILL
prepare rename-failed error=EIO
[ "$(cat "$work/killed-at-rename.hidden" | wc -l)" = 3 ] ||
  { echo "FAIL: the kill left $(cat "$work/killed-at-rename.hidden")"; exit 1; }

# What is wrong with the directory $1, prepared as $2, after a start that
# was killed or refused, or nothing: each file is as prepared or as after
# the change; a waiting copy is gone only when its file took it, the
# record only when every file did; no other file appeared.
fault_after_stop() {
  local dir=$1 prepared=$2 i name
  local -a now was after
  mapfile -t now < <(files_of "$dir")
  mapfile -t was <"$work/$prepared.files"
  mapfile -t after <"$work/after.files"
  local names=(student.txt course.txt select.txt)
  for i in 0 1 2; do
    [ "${now[i]}" = "${was[i]}" ] || [ "${now[i]}" = "${after[i]}" ] ||
      { echo "${names[i]} is neither as it was nor as after the change"; return; }
  done
  while read -r name; do
    grep -qx -- "$name" "$work/$prepared.hidden" || { echo "$name appeared"; return; }
  done < <(hidden_of "$dir")
  while read -r name; do
    [ -e "$dir/$name" ] && continue
    case $name in
      .course-select.commit)
        cmp -s <(files_of "$dir") "$work/after.files" || { echo "the record went first"; return; } ;;
      .*.saving)
        local target=${name#.}
        target=${target%.saving}
        for i in 0 1 2; do
          [ "${names[i]}" = "$target" ] && [ "${now[i]}" != "${after[i]}" ] &&
            { echo "$name went but $target did not take it"; return; }
        done ;;
    esac
  done <"$work/$prepared.hidden"
}
export -f fault_after_stop

# The points of a start: each call of each kind from the start's first
# look at the working directory on (the loader's and the locale's calls
# before it are no part of settling).
points_of() {
  local prepared=$1 mode=$2 trace=$work/$1.$2.trace
  rm -rf "$work/tracing" && cp -a "$work/$prepared" "$work/tracing"
  (cd "$work/tracing" && strace -o "$trace" -e trace="${calls// /,}" "$program" $mode \
    <"$work/look.in" >/dev/null 2>&1)
  awk -v prepared="$prepared" -v mode="${mode:-plain}" -v kinds="$calls" '
    BEGIN { n = split(kinds, k, " "); for (i = 1; i <= n; i++) wanted[k[i]] = 1 }
    {
      name = substr($0, 1, index($0, "(") - 1)
      if (!(name in wanted)) next
      ++seen[name]
      if (!started && $0 ~ /^[a-z]+\(AT_FDCWD, "[^\/]/) started = 1
      if (started) print prepared, mode, name, seen[name]
    }' "$trace"
}

# One start: prepared directory, mode (plain or --resume), call, its
# number, the fault. Prints the point and its verdict.
one_start() {
  local prepared=$1 mode=$2 call=$3 n=$4 fault=$5
  local job="$work/job.$prepared.$mode.$call.$n.${fault#*=}" status verdict fault_seen
  local arg=""
  [ "$mode" = resume ] && arg=--resume
  cp -a "$work/$prepared" "$job"
  {
    (cd "$job" && strace -o "$job.trace" -e trace="$call" -e inject="$call:$fault:when=$n" \
      "$program" $arg <"$work/look.in" >"$job.out" 2>"$job.err")
  } 2>/dev/null
  status=$?
  if grep -q 'killed by SIGKILL' "$job.trace"; then
    verdict=killed
  elif ! grep -q INJECTED "$job.trace"; then
    verdict="not-reached"
  elif [ "$status" = 0 ]; then
    verdict=went-on
    cmp -s <(files_of "$job") "$work/after.files" || verdict="went-on-torn"
    [ -z "$(hidden_of "$job")" ] || verdict="went-on-with-pieces"
  elif [ "$status" = 2 ]; then
    verdict=refused
    [ "$(wc -l <"$job.err")" = 1 ] && grep -q '^course-select: .*[^ ]$' "$job.err" ||
      verdict="refused-without-its-line"
  else
    verdict="status-$status"
  fi
  case $verdict in
    killed | refused)
      fault_seen=$(fault_after_stop "$job" "$prepared")
      [ -n "$fault_seen" ] && verdict="changed-files ($fault_seen)" ;;
  esac
  # The start after it, with nothing injected, carries the change out.
  if [ "$verdict" != not-reached ]; then
    local out next
    out=$(cd "$job" && "$program" --resume <"$work/look.in" 2>&1)
    next=$?
    if [ "$next" != 0 ] || [[ "$out" != *$(printf '\xd2\xd1\xd4\xd8\xc8\xeb')* ]]; then
      verdict="$verdict, next-start-refused"
    elif ! cmp -s <(files_of "$job") "$work/after.files" || [ -n "$(hidden_of "$job")" ]; then
      verdict="$verdict, next-start-not-after"
    fi
  fi
  echo "$prepared $mode $call $n $fault $verdict"
  rm -rf "$job" "$job.trace" "$job.out" "$job.err"
}
export -f one_start

for prepared in killed-at-rename rename-failed; do
  for mode in "" --resume; do points_of "$prepared" "$mode"; done
done | sed 's/ --resume / resume /' >"$work/points"
for fault in $faults; do sed "s/\$/ $fault/" "$work/points"; done >"$work/runs"
xargs -P "$jobs" -L 1 bash -c 'one_start "$@"' _ <"$work/runs" >"$work/results"

runs=$(wc -l <"$work/runs")
reached=$(grep -vc ' not-reached$' "$work/results")
echo "$(wc -l <"$work/points") call points, $runs starts, $reached with the fault reached:"
cut -d' ' -f6- "$work/results" | sed 's/ (.*//' | sort | uniq -c
bad=$(grep -vE ' (killed|refused|went-on|not-reached)$' "$work/results")
[ -n "$bad" ] && { echo "$bad" | head -20; echo FAIL; exit 1; }
# Every kind of outcome must have been met, or the test proves little.
for outcome in killed refused went-on; do
  grep -q " $outcome\$" "$work/results" || { echo "FAIL: no start $outcome"; exit 1; }
done
[ "$reached" -ge $((runs * 3 / 4)) ] || { echo "FAIL: too few faults reached their call"; exit 1; }
echo ok
