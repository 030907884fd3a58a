#!/bin/bash
# Before each screen a run looks whether another run committed anything.
# When nothing was committed the look must cost the database nothing, so
# that a clerk paging through menus puts no load on a shared database:
#
# - Nothing changes: a session that shows the main menu 200 times makes no
#   more system calls on the database than one that shows it 20 times. For
#   SQLite these are the calls on the database file, its -wal and its -shm;
#   for PostgreSQL the writes on the server's socket (a look may read the
#   socket for the server's announcements without asking it anything).
# - Another run commits a change between two screens: the screens after it
#   do read the database (SQLite) or ask the server (PostgreSQL), so a look
#   that never looks fails here.
#
#   quiet_look_test.sh PROGRAM sqlite|postgresql
#
# Skipped (77) where strace is missing or may not trace, and for
# postgresql where PostgreSQL is not installed.
set -u
program=$(realpath "$1")
engine=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/traced.sh"
source "$here/../support/first_records.sh"

case $engine in
  sqlite) database=$(realpath "$work")/office.db ;;
  postgresql)
    source "$here/../support/test_server.sh"
    start_test_server
    status=$?
    [ $status = 0 ] || { rm -rf "$work"; exit $status; }
    # start_test_server's trap replaced traced.sh's.
    trap 'stop_test_server; rm -rf "$work"' EXIT
    database=$(test_server_uri postgres)
    ;;
  *) echo "usage: $0 PROGRAM sqlite|postgresql"; exit 2 ;;
esac

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The main menu's question, in GBK: once on each showing of the menu.
menu_question=$(printf '请选择你要进行的操作' | iconv -f UTF-8 -t GBK)
entered=$(printf '录入成功' | iconv -f UTF-8 -t GBK)

# How many times the output file shows the main menu.
menus_in() { grep -a -o -F "$menu_question" "$1" | wc -l; }

# The lines of a trace (on standard input) that are calls on the
# database: on the file, its -wal, -shm or -journal (strace -y names each
# descriptor's file, and a call given a path shows it in quotes), or the
# writes on the server's socket.
database_calls() {
  if [ "$engine" = sqlite ]; then
    grep -F -e "$database>" -e "$database-wal>" -e "$database-shm>" -e "$database-journal>" \
      -e "\"$database"
  else
    grep -E '^[0-9]+ +(write|writev|sendto|sendmsg|sendmmsg)\([0-9]+<UNIX-STREAM:'
  fi
}
count() { database_calls | wc -l; }
# Each kind of call with its count, for a failure's message.
kinds() { database_calls | sed -E 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/' | sort | uniq -c | tr -s ' \n' ' '; }

traced() { strace -f -yy -o "$1" "$program" --database "$database"; }

# Answers that are no number show the main menu again.
answers() { yes "$1" | head -n "$2"; }

make_first_records "$work/first" --database "$database"

# --- Nothing changes: the calls do not grow with the screens ------------------
for screens in 20 200; do
  { answers x "$screens"; echo 5; } >"$work/quiet$screens.in"
  traced "$work/quiet$screens.trace" <"$work/quiet$screens.in" >"$work/quiet$screens.out" ||
    fail "the quiet session of $screens screens ended with $?"
  shown=$(menus_in "$work/quiet$screens.out")
  [ "$shown" = $((screens + 1)) ] ||
    fail "the quiet session of $screens screens showed the main menu $shown times"
done
few=$(count <"$work/quiet20.trace")
many=$(count <"$work/quiet200.trace")
# The start reads the database: a count of none would mean the trace was
# read wrongly, not that the looks were quiet.
[ "$few" -gt 0 ] || fail "no call on the database in the trace of the start"
[ "$many" = "$few" ] ||
  fail "200 screens made $((many - few)) more calls on the database than 20 did:" \
    "20: $(kinds <"$work/quiet20.trace"); 200: $(kinds <"$work/quiet200.trace")"

# --- Another run commits between two screens: the next look reads it ----------
# The session's input comes through a pipe, a few answers at a time: the
# commit is made while the run waits at its 21st main menu, and the 20
# screens that follow (answered "y", so that the trace shows where they
# begin) must reach the database.
wait_for_menus() {
  for _ in $(seq 1000); do
    [ "$(menus_in "$work/middle.out")" -ge "$1" ] && return 0
    sleep 0.01
  done
  fail "the session did not show its main menu $1 times"
  return 1
}
mkfifo "$work/typed"
traced "$work/middle.trace" <"$work/typed" >"$work/middle.out" &
run=$!
exec 3>"$work/typed"
answers x 20 >&3
if wait_for_menus 21; then
  printf '1\n1\nS9 z m 22 cs c1 109\nn\n5\n' | "$program" --database "$database" >"$work/commit.out" ||
    fail "the committing run ended with $?"
  grep -a -q -F "$entered" "$work/commit.out" || fail "the committing run did not enter its record"
  # The server announces a commit to the other runs a moment after it.
  [ "$engine" = postgresql ] && sleep 1
  answers y 20 >&3
  wait_for_menus 41
fi
echo 5 >&3
exec 3>&-
wait $run || fail "the session with a commit in the middle ended with $?"
# The trace from the first read of the "y" answers up to the read of the
# last answer: the 20 screens after the commit.
after_commit() {
  awk '/^[0-9]+ +read\(0<[^>]*>, "y\\n/ { on = 1 }
    /^[0-9]+ +read\(0<[^>]*>, "5\\n"/ { on = 0 } on' "$work/middle.trace"
}
after=$(after_commit | count)
[ "$after" -gt 0 ] || fail "the screens after another run's commit made no call on the database"
if [ "$engine" = sqlite ]; then
  reads=$(after_commit | database_calls | grep -c -E '^[0-9]+ +(pread64|read)\(')
  [ "$reads" -gt 0 ] || fail "the screens after another run's commit read nothing of the database"
fi

echo "quiet looks ($engine): 20 screens $few calls, 200 screens $many; after a commit $after"
[ $failures = 0 ]
