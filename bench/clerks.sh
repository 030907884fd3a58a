#!/usr/bin/env bash
# Sixteen clerks at once (bench/clerks.py) on an SQLite file and, where
# PostgreSQL is installed, on a server of the bench's own: the tests'
# server (tests/support/test_server.sh), with fsync turned back on so that
# its commits reach the disk as an office's would.
#
#   clerks.sh PROGRAM [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
rounds=${2:-3}
targets=(sqlite)
# shellcheck source=../tests/support/test_server.sh
source "$here/../tests/support/test_server.sh"
if start_test_server >/dev/null; then
  psql -q "$(test_server_uri postgres)" -c "ALTER SYSTEM SET fsync = on" \
    -c "CREATE DATABASE clerks_bench" -c "CREATE DATABASE clerks_bench_big" >/dev/null
  as_server_user "$test_server_bin/pg_ctl" -D "$test_server_dir/data" -s reload
  targets+=("$(test_server_uri clerks_bench)" "$(test_server_uri clerks_bench_big)")
else
  echo "clerks bench: no PostgreSQL here; SQLite only"
fi
python3 "$here/clerks.py" "$program" "$rounds" "${targets[@]}"
