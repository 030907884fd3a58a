#!/usr/bin/env bash
# `make install` with DESTDIR and PREFIX puts the program, stripped, its
# manual pages in English and in Chinese, where man finds each for its
# locale, and its README under DESTDIR/PREFIX with the usual modes, and the
# installed program runs a short session to BYE! exactly as the built one.
# With KEEP_DEBUG=1 the program keeps its debug information.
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
# make configures the build tree again with the settings it is given:
# those the tree has, so that nothing is built again.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
ci=$([ "$(cached WARNINGS_AS_ERRORS)" = ON ] && echo 1 || true)
make_install() {
  make -s -C "$source_dir" install BUILD_DIR="$build_dir" BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" \
    CI="$ci" PREFIX="$prefix" "$@" >> "$work/install.log"
}
make_install DESTDIR="$work/root"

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
# page DIR SOURCE: the page installed in man/DIR is SOURCE, compressed or
# not.
page() {
  local installed=$root/share/man/$1/course-select.1
  if [ -f "$installed.gz" ]; then
    expect_file "share/man/$1/course-select.1.gz" 644
    cmp -s <(gzip -dc "$installed.gz") "$source_dir/$2" || fail "man/$1 does not hold $2"
  else
    expect_file "share/man/$1/course-select.1" 644
    cmp -s "$installed" "$source_dir/$2" || fail "man/$1 does not hold $2"
  fi
}
page man1 docs/course-select.1
page zh_CN/man1 docs/zh_CN/course-select.1
# man finds the English page in the C locale and the Chinese one in a
# Chinese locale, where that locale is installed.
if command -v man >/dev/null; then
  found() { env -u LC_ALL -u LANGUAGE MANPATH="$root/share/man" "$@" man -w course-select; }
  [[ $(found LC_ALL=C) == */man/man1/* ]] || fail "in C man finds $(found LC_ALL=C)"
  if locale -a | grep -qix 'zh_CN\.utf-\?8'; then
    [[ $(found LANG=zh_CN.UTF-8) == */man/zh_CN/man1/* ]] ||
      fail "in zh_CN.UTF-8 man finds $(found LANG=zh_CN.UTF-8)"
  fi
fi

# sections PROGRAM: the names of its sections, one a line.
sections() { readelf -SW "$1" | sed -nE 's/^ +\[ *[0-9]+\] +([^ ]+) .*/\1/p'; }
# The installed program has no symbols, no debug information and no
# compiler's note; the one KEEP_DEBUG=1 installs has its debug information.
if sections "$root/bin/course-select" | grep -E '^\.(symtab|debug_.*|comment)$'; then
  fail "the installed program is not stripped: $(sections "$root/bin/course-select" | tr '\n' ' ')"
fi
make_install DESTDIR="$work/debug" KEEP_DEBUG=1
sections "$work/debug$prefix/bin/course-select" | grep -qx '.debug_info' ||
  fail "make install KEEP_DEBUG=1 installs no debug information"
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
