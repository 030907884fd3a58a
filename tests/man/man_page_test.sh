#!/usr/bin/env bash
# The two manual pages, laid out as they are installed (man1 in English,
# zh_CN/man1 in Chinese), are what `man course-select` shows: the English
# one in the C locale, without a warning, and the Chinese one in a Chinese
# locale. Each documents what the program itself says: every option that
# --help lists and no other (read from the program's actual output, not
# from a copy), every exit status of --help, and the version of --version;
# both document the same environment variables, NO_COLOR among them.
#
# Usage: man_page_test.sh PROGRAM ENGLISH_PAGE CHINESE_PAGE
# Exits 77 (skipped) when man is not installed, and when all passes but the
# zh_CN.UTF-8 locale is missing, so that man's choice of the Chinese page
# could not be seen.
set -euo pipefail
usage="usage: man_page_test.sh PROGRAM ENGLISH_PAGE CHINESE_PAGE"
program=$(realpath "${1:?$usage}")
english=$(realpath "${2:?$usage}")
chinese=$(realpath "${3:?$usage}")
unset LC_ALL LC_CTYPE LC_MESSAGES LANG LANGUAGE MANOPT MANPAGER PAGER
export MANWIDTH=80

if ! command -v man >/dev/null; then
  echo "SKIP: man (man-db) is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1" "$work/man/zh_CN/man1"
cp "$english" "$work/man/man1/course-select.1"
cp "$chinese" "$work/man/zh_CN/man1/course-select.1"
export MANPATH=$work/man

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shown NAME LOCALE...: `man course-select` in that environment, into
# $work/NAME, its warnings into $work/NAME.warnings.
shown() {
  local name=$1
  shift
  env "$@" man --warnings course-select > "$work/$name" 2> "$work/$name.warnings" ||
    fail "man course-select with $* failed: $(cat "$work/$name.warnings")"
  [ ! -s "$work/$name.warnings" ] || fail "man with $* warns: $(cat "$work/$name.warnings")"
}

# The pages as man shows them in each language's locale.
shown english LC_ALL=C
grep -q '^NAME$' "$work/english" || fail "LC_ALL=C man course-select does not show the English page"
if locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  chinese_locale=yes
  shown chinese LANG=zh_CN.UTF-8
else
  chinese_locale=no
  # The page itself, as man shows a file, all the same.
  LC_ALL=C.UTF-8 man --warnings -l "$chinese" > "$work/chinese" 2> "$work/chinese.warnings"
  [ ! -s "$work/chinese.warnings" ] || fail "man warns on the Chinese page: $(cat "$work/chinese.warnings")"
fi
grep -q '^名称$' "$work/chinese" || fail "LANG=zh_CN.UTF-8 man course-select does not show the Chinese page"

# section FILE HEADING: the lines of one section, its heading left out.
section() { sed -n "/^$2\$/,/^[^ ]/p" "$1" | sed '1d;$d'; }

# The options of a text, one "-x, --long" a line (or "--long" for one
# without a short spelling), with " VALUE" after it when the option takes
# a value ("--long N", "--long=N" or "--long <N>"),
# sorted: an option starts a line after its indentation, and its summary,
# if on the same line, follows after two spaces or more.
options_of() {
  sed -nE -e 's/^ +(-[[:alnum:]], --[[:alnum:]-]+)[ =][^ ]+( {2,}.*)?$/\1 VALUE/p' \
    -e 's/^ +(-[[:alnum:]], --[[:alnum:]-]+)( {2,}.*)?$/\1/p' \
    -e 's/^ +(--[[:alnum:]-]+) [A-Z]+( {2,}.*)?$/\1 VALUE/p' | sort
}

LC_ALL=C.UTF-8 "$program" --help > "$work/help"
sed -n '/^选项：$/,/^$/p' "$work/help" | options_of > "$work/help.options"
[ -s "$work/help.options" ] || fail "found no option in the --help output"
tail -n 1 "$work/help" | grep -qF 'man course-select' ||
  fail "--help does not end by pointing to man course-select: $(tail -n 1 "$work/help")"

# Every option of --help is on each page, and every option of a page is in
# --help.
for page in english:OPTIONS chinese:选项; do
  name=${page%%:*}
  section "$work/$name" "${page#*:}" | options_of > "$work/$name.options"
  while IFS= read -r option; do
    fail "the $name page does not document $option"
  done < <(comm -23 "$work/help.options" "$work/$name.options")
  while IFS= read -r option; do
    fail "the $name page documents $option, which --help does not list"
  done < <(comm -13 "$work/help.options" "$work/$name.options")
done

# The first word of each line after "退出状态：".
sed -n '/^退出状态：/,/^$/p' "$work/help" | sed -n 's/^  \([^ ]*\) .*/\1/p' > "$work/statuses"
[ -s "$work/statuses" ] || fail "found no exit status in the --help output"
for page in english:'EXIT STATUS' chinese:退出状态; do
  name=${page%%:*}
  exit_section=$(section "$work/$name" "${page#*:}")
  while IFS= read -r status; do
    grep -qE "^ +$(printf '%s' "$status" | sed 's/[+]/[+]/g')( |$)" <<< "$exit_section" ||
      fail "the $name page's exit statuses lack $status"
  done < "$work/statuses"
done

version=$("$program" --version | head -n 1)
for name in english chinese; do
  grep -qF -- "$version" "$work/$name" || fail "the $name page does not name \"$version\""
done

# The environment variables: the same on both pages, NO_COLOR among them.
variables_of() { sed -nE 's/^ {7}([A-Z_]+(, [A-Z_]+)*)$/\1/p' | tr -d ' ' | tr ',' '\n' | sort; }
section "$work/english" ENVIRONMENT | variables_of > "$work/english.variables"
section "$work/chinese" 环境 | variables_of > "$work/chinese.variables"
[ "$(cat "$work/english.variables")" = "$(cat "$work/chinese.variables")" ] ||
  fail "the pages document different environment variables: $(diff "$work/english.variables" "$work/chinese.variables" || true)"
grep -qx NO_COLOR "$work/english.variables" || fail "the pages do not document NO_COLOR"

if command -v lexgrog >/dev/null; then
  for page in "$english" "$chinese"; do
    LC_ALL=C.UTF-8 lexgrog "$page" | grep -qF 'course-select - ' ||
      fail "$page has no whatis entry: $(LC_ALL=C.UTF-8 lexgrog "$page")"
  done
fi

if [ $failures -gt 0 ]; then
  for name in english chinese; do
    echo "--- the $name page as man shows it ---"
    cat "$work/$name"
  done
  exit 1
fi
summary="$(wc -l < "$work/help.options") options, $(wc -l < "$work/statuses") exit statuses and $version"
if [ $chinese_locale = no ]; then
  echo "SKIP: both pages document $summary, but without the zh_CN.UTF-8 locale man's choice of the Chinese page is not seen"
  exit 77
fi
echo "PASS: man shows the English page in C and the Chinese one in zh_CN.UTF-8; both document $summary"
