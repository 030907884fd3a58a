# A PostgreSQL server of a shell test's own, as tests/support/test_server.h
# makes one for the C++ tests: a cluster made with initdb in a temporary
# directory by an unprivileged user (postgres, or nobody, when the test is
# root), listening on a Unix socket in that directory only, without fsync.
# Sourced by a test; start_test_server stops it and removes the directory
# when the test's shell exits, however it exits (it sets the EXIT trap, so
# a test that needs one of its own calls stop_test_server from it).
#
# After start_test_server: $test_server_dir is the socket directory and
# test_server_uri DATABASE prints a URI for a database of it.

test_server_user=course_select_test
test_server_port=5432

# The directory of the server's programs, or nothing (status 1).
test_server_programs() {
  local bin
  bin=$(compgen -G '/usr/lib/postgresql/*/bin/initdb' | sort -V | tail -n 1)
  [ -n "$bin" ] || return 1
  dirname "$bin"
}

# Runs a command as the server's user.
as_server_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid="$test_server_owner" --regid="$test_server_group" --clear-groups -- "$@"
  else
    "$@"
  fi
}

stop_test_server() {
  [ -n "${test_server_dir:-}" ] || return 0
  as_server_user "$test_server_bin/pg_ctl" -D "$test_server_dir/data" -s -w -m immediate stop \
    >/dev/null 2>&1 || true
  rm -rf "$test_server_dir"
  test_server_dir=
}

# Starts the server; status 77 (the tests' skip) where PostgreSQL is not
# installed, 1 when it does not start.
start_test_server() {
  test_server_bin=$(test_server_programs) || {
    echo "SKIP: PostgreSQL is not installed here (setup/test installs it)"
    return 77
  }
  test_server_owner=$(id -u)
  test_server_group=$(id -g)
  if [ "$test_server_owner" = 0 ]; then
    test_server_owner=$(id -u postgres 2>/dev/null || echo 65534)
    test_server_group=$(id -g postgres 2>/dev/null || echo 65534)
  fi
  test_server_dir=$(mktemp -d /tmp/course-select-pg.XXXXXX)
  trap stop_test_server EXIT
  chown "$test_server_owner:$test_server_group" "$test_server_dir"
  as_server_user "$test_server_bin/initdb" -D "$test_server_dir/data" -U "$test_server_user" \
    -A trust --no-sync -E UTF8 --locale=C >/dev/null || return 1
  as_server_user "$test_server_bin/pg_ctl" -D "$test_server_dir/data" \
    -l "$test_server_dir/server.log" -s -w \
    -o "-c listen_addresses='' -k $test_server_dir -p $test_server_port -c fsync=off" start ||
    return 1
}

test_server_uri() {
  echo "postgresql:///$1?host=$test_server_dir&port=$test_server_port&user=$test_server_user"
}
