#!/usr/bin/env bash
# The manual page renders without a warning, and it documents what the
# program itself says: every option and every exit status that --help lists
# (read from the program's actual output, not from a copy), and the version
# that --version prints.
#
# Usage: man_page_test.sh PROGRAM PAGE
# Exits 77 (skipped) when neither man nor groff is installed.
set -euo pipefail
program=$(realpath "${1:?usage: man_page_test.sh PROGRAM PAGE}")
page=$(realpath "${2:?usage: man_page_test.sh PROGRAM PAGE}")
export LC_ALL=C.UTF-8 MANWIDTH=80

if command -v man >/dev/null; then
  renderer=man
elif command -v groff >/dev/null; then
  renderer=groff
else
  echo "SKIP: neither man nor groff is installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $renderer = man ]; then
  man --warnings -l "$page" > "$work/page" 2> "$work/warnings"
else
  groff -k -man -Tutf8 -P-cbou -ww "$page" > "$work/page" 2> "$work/warnings"
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ ! -s "$work/warnings" ] || fail "$renderer warns: $(cat "$work/warnings")"

"$program" --help > "$work/help"
# "  -h, --help     ..." in the options block.
grep -oE '^  -[[:alnum:]], --[[:alnum:]-]+' "$work/help" | sed 's/^  //' > "$work/options" || true
[ -s "$work/options" ] || fail "found no option in the --help output"
while IFS= read -r spelling; do
  grep -qF -- "$spelling" "$work/page" || fail "the page does not document $spelling"
done < "$work/options"

# The first word of each line after "退出状态：".
sed -n '/^退出状态：/,$p' "$work/help" | sed -n 's/^  \([^ ]*\) .*/\1/p' > "$work/statuses"
[ -s "$work/statuses" ] || fail "found no exit status in the --help output"
exit_section=$(sed -n '/^退出状态/,/^[^ ]/p' "$work/page")
while IFS= read -r status; do
  grep -qE "^ +$(printf '%s' "$status" | sed 's/[+]/[+]/g')( |$)" <<< "$exit_section" ||
    fail "the page's exit statuses lack $status"
done < "$work/statuses"

version=$("$program" --version)
grep -qF -- "$version" "$work/page" || fail "the page does not name \"$version\""

if command -v lexgrog >/dev/null; then
  lexgrog "$page" | grep -qF 'course-select - ' || fail "the page has no whatis entry: $(lexgrog "$page")"
fi

if [ $failures -gt 0 ]; then
  echo "--- the page as $renderer shows it ---"
  cat "$work/page"
  exit 1
fi
echo "PASS: the manual page ($renderer) documents $(wc -l < "$work/options") options, $(wc -l < "$work/statuses") exit statuses and $version"
