#!/usr/bin/env bash
# The program on a system without SQLite's library. It does not name the
# library among those it needs, so it starts without it: a plain run and a
# --resume run go to BYE! exactly as on a system that has it, and a run
# given --database FILE is refused at the start with one line, status 2
# and no file made. The system is a directory holding only the program
# and the libraries it names, entered with chroot in a user namespace;
# copying SQLite's library into that same directory lets the same
# --database run through, so the refusal comes from the missing library
# and nothing else.
#
# Usage: sqlite_absent_test.sh PROGRAM
# Exits 77 (skipped) where unshare, chroot or another tool it uses is
# missing, or where a mount and chroot in a user namespace are not allowed.
set -euo pipefail
program=$(realpath "${1:?usage: sqlite_absent_test.sh PROGRAM}")
for tool in unshare chroot ldd readelf ldconfig cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# Every run in one locale, whose texts are UTF-8.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if readelf -d "$program" | grep -q 'NEEDED.*libsqlite3'; then
  fail "the program names libsqlite3 among the libraries it needs"
fi

# The system: the program at its root and each library that ldd finds for
# it at the path where the loader looks for it.
root=$work/root
mkdir -p "$root"
cp "$program" "$root/course-select"
copy_in() {
  mkdir -p "$root$(dirname "$1")"
  cp -L "$1" "$root$1"
}
while read -r path; do copy_in "$path"; done < <(ldd "$program" | grep -o '/[^ ]*')
# The C library's converters, with which the program reads GBK and UTF-8,
# and the locale the runs are in.
gconv=/usr/lib/$(basename "$(dirname "$(ldd "$program" | grep -o '/[^ ]*/libc\.so\.6')")")/gconv
for path in "$gconv"/gconv-modules* "$gconv/GBK.so" /usr/lib/locale/C.utf8; do
  [ -e "$path" ] || continue
  mkdir -p "$root$(dirname "$path")"
  cp -rL "$path" "$root$path"
done
# With the system's /proc, which a sanitized build's runtime reads.
mkdir -p "$root/proc"
if ! unshare -rm bash -c 'mount --rbind /proc "$0/proc" && chroot / true' "$root" \
  2> "$work/chroot.err"; then
  echo "SKIP: no mount and chroot in a user namespace here: $(head -n 1 "$work/chroot.err")"
  exit 77
fi
in_root() {
  unshare -rm bash -c 'mount --rbind /proc "$0/proc" && exec chroot "$0" /course-select "$@"' \
    "$root" "$@"
}
in_root --version > /dev/null 2> "$work/version.err" ||
  fail "the program does not start without SQLite: $(head -n 1 "$work/version.err")"

# A plain run and a --resume run, each in a fresh directory, against the
# same run outside.
printf '5\n' > "$work/bye"
for options in "" "--resume"; do
  mkdir -p "$work/outside$options"
  (cd "$work/outside$options" && "$program" $options < "$work/bye" > out 2> err) ||
    fail "the run '$options' outside stopped with $?"
  in_root $options < "$work/bye" > "$work/inside.out" 2> "$work/inside.err" ||
    fail "the run '$options' without SQLite stopped with $?"
  cmp -s "$work/outside$options/out" "$work/inside.out" ||
    fail "the run '$options' without SQLite wrote another transcript"
  cmp -s "$work/outside$options/err" "$work/inside.err" ||
    fail "the run '$options' without SQLite wrote to stderr: $(head -c 300 "$work/inside.err")"
  rm -f "$root"/*.txt "$root"/.course-select* 2> /dev/null || true
done

# The database run, refused.
status=0
in_root --database /office.db < "$work/bye" > "$work/db.out" 2> "$work/db.err" || status=$?
[ "$status" = 2 ] || fail "the --database run without SQLite stopped with $status, not 2"
[ ! -s "$work/db.out" ] || fail "the refused run wrote to stdout: $(head -c 300 "$work/db.out")"
[ "$(wc -l < "$work/db.err")" = 1 ] || fail "the refusal is not one line: $(cat "$work/db.err")"
expected='course-select: 无法载入 SQLite 的库 libsqlite3（libsqlite3.so.0: cannot open shared object file: No such file or directory）。'
[ "$(cat "$work/db.err")" = "$expected" ] || fail "the refusal: $(cat "$work/db.err")"
[ ! -e "$root/office.db" ] || fail "the refused run made the database file"

# The same run with SQLite's library in the system: it opens the file.
sqlite_library=$(ldconfig -p | sed -n 's/^\s*libsqlite3\.so\.0 (libc6,x86-64) => //p' | head -n 1)
if [ -z "$sqlite_library" ]; then
  fail "ldconfig knows no libsqlite3.so.0 to copy in"
else
  copy_in "$sqlite_library"
  while read -r path; do [ -e "$root$path" ] || copy_in "$path"; done \
    < <(ldd "$sqlite_library" | grep -o '/[^ ]*')
  status=0
  in_root --database /office.db < "$work/bye" > "$work/db.out" 2> "$work/db.err" || status=$?
  [ "$status" = 0 ] || fail "the --database run with SQLite copied in stopped with $status: $(cat "$work/db.err")"
  [ -s "$root/office.db" ] || fail "the --database run with SQLite copied in made no database"
fi

[ "$failures" = 0 ] || exit 1
echo "PASS"
