#!/bin/bash
# A --database session of every kind of change (entries, choices, key
# edits, removals of records that have selections) killed at every call in
# turn of openat, write, pwrite64, fsync, fdatasync, rename, unlink and
# ftruncate, and each of those calls on the database's files failing with
# EIO and with ENOSPC. After a kill the next start must load, and find the
# records as they stood after some number of the session's changes, a
# number that never falls as the kill comes later in the session (so no
# kill loses a change an earlier kill kept, and none leaves half of one).
# A run whose call failed must end with status 0, in the session's final
# state when it showed no failure text, and the next start must load (the
# rest of a session whose change failed goes another way, so its state is
# not one of the session's); or, failing in its start, be refused with
# status 2 and the file unchanged.
#
#   database_kill_points_test.sh PROGRAM [JOBS]
#
# Skipped (77) where strace, or the sqlite3 program that reads the
# database's state, is missing.
set -u
program=$(realpath "$1")
jobs=${2:-$(nproc)}
calls=openat,write,pwrite64,fsync,fdatasync,rename,unlink,ftruncate

source "$(dirname "$0")/../support/traced.sh"
source "$(dirname "$0")/../support/first_records.sh"
command -v sqlite3 >/dev/null || { echo "skipped: the sqlite3 program is not installed"; exit 77; }
export program work calls

# The confirmations a run shows, in GBK: an entry's and a choice's, an
# edit's and a removal's.
entered=$(printf '录入成功' | iconv -f UTF-8 -t GBK)
changed=$(printf '修改成功' | iconv -f UTF-8 -t GBK)
failed=$(printf '写入文件失败' | iconv -f UTF-8 -t GBK)
loaded=$(printf '已载入' | iconv -f UTF-8 -t GBK)
export entered changed failed loaded

make_first_records "$work/base" -d office.db

set_change_steps
printf '%s' "${steps[@]}" $'\n5\n' >"$work/session.in"
printf '5\n' >"$work/look.in"

# The records of a database, in their order, with their sequence numbers.
state_of() {
  sqlite3 "$1/office.db" 'SELECT * FROM student ORDER BY seq; SELECT * FROM course ORDER BY seq;
    SELECT * FROM selection ORDER BY seq;' | md5sum | cut -d' ' -f1
}
export -f state_of

for ((c = 0; c <= changes; c++)); do
  rm -rf "$work/prefix" && cp -a "$work/base" "$work/prefix"
  printf '%s' "${steps[@]:0:c}" >"$work/prefix.in"
  (cd "$work/prefix" && "$program" -d office.db <"$work/prefix.in" >/dev/null 2>&1) ||
    { echo "FAIL: the session's first $c steps"; exit 1; }
  state_of "$work/prefix" >"$work/state.$c"
done

rm -rf "$work/traced" && cp -a "$work/base" "$work/traced"
(cd "$work/traced" &&
  strace -o "$work/session.trace" -e trace="$calls" "$program" -d office.db \
    <"$work/session.in" >/dev/null) || { echo "FAIL: the traced session"; exit 1; }
cmp -s "$work/state.$changes" <(state_of "$work/traced") ||
  { echo "FAIL: the whole session does not end as its steps do"; exit 1; }
# Each call of the session with its place among all of them.
awk -v kinds="$calls" '
  BEGIN { n = split(kinds, k, ","); for (i = 1; i <= n; i++) killable[k[i]] = 1 }
  { name = substr($0, 1, index($0, "(") - 1); if (name in killable) print name, ++seen[name], NR }
' "$work/session.trace" >"$work/points"
# The calls on the database's own files, for the errors.
rm -rf "$work/traced" && cp -a "$work/base" "$work/traced"
db="$work/traced/office.db"
(cd "$work/traced" &&
  strace -o "$work/files.trace" -e trace="$calls" -P "$db" -P "$db-wal" -P "$db-shm" \
    "$program" -d office.db <"$work/session.in" >/dev/null) || { echo "FAIL: the traced session"; exit 1; }
awk -v kinds="$calls" '
  BEGIN { n = split(kinds, k, ","); for (i = 1; i <= n; i++) killable[k[i]] = 1 }
  { name = substr($0, 1, index($0, "(") - 1); if (name in killable) print name, ++seen[name] }
' "$work/files.trace" >"$work/file_points"

# The number of changes whose state a database holds, or "neither".
changes_held() {
  local state c
  state=$(state_of "$1")
  for ((c = 0; c <= changes; c++)); do
    [ "$state" = "$(cat "$work/state.$c")" ] && { echo $c; return; }
  done
  echo neither
}
export -f changes_held
export changes

# What a start after the run comes to: "refused", or the changes it finds.
start_outcome() {
  local out status
  out=$(cd "$1" && "$program" -d office.db <"$work/look.in" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [[ "$out" != *"$loaded"* ]]; then echo refused; else changes_held "$1"; fi
}
export -f start_outcome

# Killed at one call: the changes the next start finds.
one_kill() {
  local call=$1 n=$2 place=$3 job="$work/kill.$1.$2"
  cp -a "$work/base" "$job"
  (cd "$job" && strace -o "$job.trace" -e trace="$call" \
    -e inject="$call:signal=KILL:when=$n" "$program" -d office.db \
    <"$work/session.in" >/dev/null 2>&1) 2>/dev/null
  if grep -q 'killed by SIGKILL' "$job.trace"; then
    echo "$place $call $n $(start_outcome "$job")"
  else
    echo "$place $call $n not-reached"
  fi
  rm -rf "$job" "$job.trace"
}
export -f one_kill

# Failing at one call on the database's files, with each error.
one_failure() {
  local call=$1 n=$2 job="$work/fail.$1.$2" how status outcome d
  for how in EIO ENOSPC; do
    rm -rf "$job" && cp -a "$work/base" "$job"
    d="$job/office.db"
    (cd "$job" && strace -o /dev/null -e trace="$call" -P "$d" -P "$d-wal" -P "$d-shm" \
      -e inject="$call:error=$how:when=$n" "$program" -d office.db \
      <"$work/session.in" >"$job.out" 2>"$job.err")
    status=$?
    if [ $status -eq 2 ] && ! [ -s "$job.out" ] && [ "$(wc -l <"$job.err")" -eq 1 ] &&
      [ "$(changes_held "$job")" = 0 ]; then
      echo "$call $n $how refused-start-ok"
      continue
    fi
    outcome=$(start_outcome "$job")
    if [ $status -ne 0 ]; then
      echo "$call $n $how status-$status"
    elif [ "$outcome" = refused ]; then
      echo "$call $n $how next-start-refused"
    elif ! grep -aq "$failed" "$job.out" && [ "$outcome" != "$changes" ]; then
      echo "$call $n $how no-failure-shown-but-$outcome-changes"
    else
      echo "$call $n $how ok"
    fi
  done
  rm -rf "$job" "$job.out" "$job.err"
}
export -f one_failure

xargs -P "$jobs" -L 1 bash -c 'one_kill "$@"' _ <"$work/points" | sort -n >"$work/kills"
xargs -P "$jobs" -L 1 bash -c 'one_failure "$@"' _ <"$work/file_points" >"$work/failures"

points=$(wc -l <"$work/points")
echo "$points calls of the session ($(cut -d' ' -f1 "$work/points" | sort | uniq -c | tr -s ' ' | tr '\n' ',' | sed 's/,$//'))"
reached=$(grep -vc 'not-reached$' "$work/kills")
# Every kill loads, and the changes found never fall as kills come later.
bad_kills=$(awk '$4 == "not-reached" { next }
  $4 !~ /^[0-9]+$/ { print; next }
  $4 + 0 < last { print $0, "(fewer than an earlier kill:", last ")" }
  { last = $4 + 0 }' "$work/kills")
echo "$reached kills reached, each start after them loading a state of the session's changes in order"
bad_failures=$(grep -vE ' (ok|refused-start-ok)$' "$work/failures")
echo "$(wc -l <"$work/failures") injected errors on the database's $(wc -l <"$work/file_points") calls: $(grep -c ' ok$' "$work/failures") ended well, $(grep -c 'refused-start-ok$' "$work/failures") refused at the start"
[ -n "$bad_kills" ] && echo "$bad_kills" | head -20
[ -n "$bad_failures" ] && echo "$bad_failures" | head -20
[ "$reached" -gt $((points / 2)) ] || { echo "FAIL: too few kill points were reached"; exit 1; }
[ "$(awk '$4 ~ /^[0-9]+$/ { print $4 }' "$work/kills" | sort -un | wc -l)" -gt "$changes" ] ||
  { echo "FAIL: the kills did not find every number of changes"; exit 1; }
[ -z "$bad_kills" ] && [ -z "$bad_failures" ] || { echo FAIL; exit 1; }
echo ok
