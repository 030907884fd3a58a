#!/usr/bin/env bash
# `make install` with DESTDIR and PREFIX puts the program, its manual page
# and its README under DESTDIR/PREFIX with the usual modes, and the
# installed program runs a short session to BYE! exactly as the built one.
#
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(realpath "${1:?usage: install_test.sh SOURCE_DIR BUILD_DIR}")
build_dir=$(realpath "${2:?usage: install_test.sh SOURCE_DIR BUILD_DIR}")
# Run from ctest under `make test`: the outer make's job server is not ours.
unset MAKEFLAGS MFLAGS MAKELEVEL

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/course-select
make -s -C "$source_dir" install BUILD_DIR="$build_dir" DESTDIR="$work/root" PREFIX="$prefix" \
  > "$work/install.log"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

root=$work/root$prefix
expect_file() {
  local path=$1 mode=$2
  if [ ! -f "$root/$path" ]; then
    fail "$path is not installed"
  elif [ "$(stat -c %a "$root/$path")" != "$mode" ]; then
    fail "$path has mode $(stat -c %a "$root/$path"), not $mode"
  fi
}
expect_file bin/course-select 755
expect_file share/doc/course-select/README.md 644
if [ -f "$root/share/man/man1/course-select.1.gz" ]; then
  expect_file share/man/man1/course-select.1.gz 644
  cmp -s <(gzip -dc "$root/share/man/man1/course-select.1.gz") "$source_dir/docs/course-select.1" ||
    fail "the installed manual page is not docs/course-select.1"
else
  expect_file share/man/man1/course-select.1 644
fi
# Nothing is installed outside the prefix.
extra=$(cd "$work/root" && find . -mindepth 1 -not -path ".$prefix" -not -path ".$prefix/*" \
  -not -path "./opt" | sort)
[ -z "$extra" ] || fail "installed outside the prefix: $extra"

# One student entered, the statistics screen and its pause, then the exit.
source "$source_dir/tests/support/same_session.sh"
built_program=$build_dir/course-select
same_session installed "$root/bin/course-select" $'1\n1\nS1 a b c d e f\nn\n4\n\n5\n' student.txt

if [ $failures -gt 0 ]; then
  cat "$work/install.log"
  exit 1
fi
echo "PASS: installed under DESTDIR$prefix, and it runs a session to BYE!"
