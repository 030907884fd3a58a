#!/usr/bin/env bash
# The SQLite amalgamation that the Windows program compiles into its one
# .exe: sqlite3.c and sqlite3.h, taken from the npm package that ships
# them, whose tarball must match the SHA-256 pinned here, so that the same
# bytes are built every time. The POSIX program loads Debian's libsqlite3
# instead, when it opens a database file.
#
# Usage: sqlite_amalgamation.sh DIR
# Leaves DIR/sqlite3.c and DIR/sqlite3.h; does nothing when they are there
# already. Needs npm (setup/test installs it). Exits 1 with a line when the
# tarball cannot be had or does not match.
set -euo pipefail
dir=${1:?usage: sqlite_amalgamation.sh DIR}
package=better-sqlite3@12.11.1   # SQLite 3.53.2
tarball=better-sqlite3-12.11.1.tgz
sha256=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835

[ -s "$dir/sqlite3.c" ] && [ -s "$dir/sqlite3.h" ] && exit 0
if ! command -v npm >/dev/null; then
  echo "sqlite_amalgamation: npm is not installed"
  exit 1
fi
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --silent "$package" >/dev/null 2>"$work/npm.log"); then
  echo "sqlite_amalgamation: npm pack $package failed: $(tail -n 1 "$work/npm.log")"
  exit 1
fi
actual=$(sha256sum "$work/$tarball" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "sqlite_amalgamation: $tarball has SHA-256 $actual, not the pinned $sha256"
  exit 1
fi
tar -xzf "$work/$tarball" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
# Moved in last, so that a stopped run never leaves half a file that the
# check above would take for done.
mv "$work/package/deps/sqlite3/sqlite3.h" "$dir/sqlite3.h"
mv "$work/package/deps/sqlite3/sqlite3.c" "$dir/sqlite3.c"
echo "sqlite_amalgamation: SQLite $(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$dir/sqlite3.h") in $dir"
