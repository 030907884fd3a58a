#!/usr/bin/env bash
# The shell tests' PostgreSQL server: it starts, takes a connection on its
# socket and on nothing else, and is gone with its directory when the
# test's shell ends, even when the test fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/test_server.sh
source "$here/../support/test_server.sh"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A test shell that fails half-way: its server must still be stopped.
dir_file=$(mktemp)
bash -c "source '$here/../support/test_server.sh'; start_test_server || exit \$?
  echo \"\$test_server_dir\" > '$dir_file'; exit 3"
status=$?
[ $status = 77 ] && { rm -f "$dir_file"; exit 77; }
[ $status = 3 ] || fail "the failing test shell ended with $status, not 3"
left=$(cat "$dir_file")
rm -f "$dir_file"
[ -n "$left" ] && [ ! -e "$left" ] || fail "the failed test left its server's directory: $left"

start_test_server || { echo "FAIL: the test server did not start"; exit 1; }
uri=$(test_server_uri postgres)
answer=$(psql "$uri" -tAc "SELECT current_setting('listen_addresses') || '|' || \
current_setting('unix_socket_directories') || '|' || current_setting('fsync')" 2>&1) ||
  fail "no connection on the socket: $answer"
[ "$answer" = "|$test_server_dir|off" ] || fail "the server's settings: $answer"
owner=$(stat -c %U "$test_server_dir/data")
if [ "$(id -u)" = 0 ]; then
  [ "$owner" != root ] || fail "the cluster belongs to root"
fi
dir=$test_server_dir
stop_test_server
[ ! -e "$dir" ] || fail "$dir is still there after the stop"
[ $failures = 0 ]
