#!/usr/bin/env bash
# What make bench uses beside the program and installs where it is
# missing: sqlite3 for the scale runs, GNU time for peak memory, strace for
# the system calls; each run that needs one is skipped without it.
set -euo pipefail
source "$(dirname "$0")/../setup/packages.sh"
want sqlite3 has sqlite3
want time has_file /usr/bin/time
want strace has strace
if [ ${#wanted[@]} -gt 0 ]; then install_missing "the bench"; fi
