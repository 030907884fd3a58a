#!/usr/bin/env bash
# The packages that `make package` builds. The Debian package holds the
# program, its manual pages in English and Chinese and its documents with
# the right owners and modes, its copyright file is machine-readable and
# holds the licence of LICENSE, lintian finds nothing in it but the
# placeholder maintainer address, and the program unpacked from it runs a
# session to BYE! exactly as the built one. The Windows zip, when there is
# one, holds the program, the licence and a UTF-8 readme with a byte order
# mark that tells of --resume, and that program answers --version as the
# POSIX one does.
#
# Usage: package_test.sh BUILD_DIR PROGRAM [with-windows]
# Exits 77 (skipped) when cpack, dpkg-deb or file (which CPack's Debian
# generator runs) is missing, and when all passes but lintian is missing.
set -euo pipefail
build_dir=$(realpath "${1:?usage: package_test.sh BUILD_DIR PROGRAM [with-windows]}")
program=$(realpath "${2:?usage: package_test.sh BUILD_DIR PROGRAM [with-windows]}")
with_windows=${3:-}
for tool in cpack dpkg-deb dpkg file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
# Run from ctest under `make test`: the outer make's job server is not ours.
unset MAKEFLAGS MFLAGS MAKELEVEL

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

version=$("$program" --version | head -n 1 | sed 's/^course-select //')
deb=$work/out/course-select_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in: $(ls "$work/out")"; exit 1; }

# Owners and modes, one "mode owner path" per entry.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3 > "$work/contents"
expected_contents=$(sort -k3 <<'EOF_CONTENTS'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/course-select
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/course-select/
-rw-r--r-- root/root ./usr/share/doc/course-select/README.md
-rw-r--r-- root/root ./usr/share/doc/course-select/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/course-select/copyright
-rw-r--r-- root/root ./usr/share/doc/course-select/database.md
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/course-select
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/course-select.1.gz
drwxr-xr-x root/root ./usr/share/man/zh_CN/
drwxr-xr-x root/root ./usr/share/man/zh_CN/man1/
-rw-r--r-- root/root ./usr/share/man/zh_CN/man1/course-select.1.gz
EOF_CONTENTS
)
[ "$(cat "$work/contents")" = "$expected_contents" ] ||
  fail "the package's contents: $(diff <(echo "$expected_contents") "$work/contents" || true)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = course-select ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *'<'*'@'*'>' ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Depends) == *libc6* ]] || fail "Depends: $(field Depends)"
# The program loads SQLite's library itself, so no tool finds it for the package.
[[ $(field Depends) == *'libsqlite3-0 (>= 3.20.0)'* ]] || fail "Depends: $(field Depends)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the description has no long text"

# The unpacked program, on the session the built one also runs.
dpkg-deb -x "$deb" "$work/root"
source "$(dirname "$0")/../support/same_session.sh"
built_program=$program
same_session packaged "$work/root/usr/bin/course-select" $'2\n1\nC1 数学 必修 64 4 秋\nn\n4\n\n5\n' course.txt
source_dir=$(realpath "$(dirname "$0")/../..")
for page in man1:docs/course-select.1 zh_CN/man1:docs/zh_CN/course-select.1; do
  cmp -s <(gzip -dc "$work/root/usr/share/man/${page%%:*}/course-select.1.gz") "$source_dir/${page#*:}" ||
    fail "the packaged man/${page%%:*} page is not ${page#*:}"
done

# The copyright file in the machine-readable format; the text of its
# licence, after the last "License: Expat", is that of LICENSE from
# "Permission" on (each line indented, a blank line written " .").
copyright=$work/root/usr/share/doc/course-select/copyright
[ "$(head -n 1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not machine-readable: $(head -n 1 "$copyright")"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence"
cmp -s <(tac "$copyright" | sed '/^License: Expat$/,$d' | tac | sed 's/^ //; s/^\.$//') \
  <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") ||
  fail "the copyright file's licence text is not that of LICENSE"

# Every lintian finding but the placeholder maintainer address's two, in
# the package of an optimised build: one of a Debug build (the
# sanitizers') ships a program no package would, whose findings differ.
lintian_seen=no
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
if [ "$build_type" = Debug ]; then
  lintian_seen=yes
  echo "NOTE: lintian is not run on the package of a Debug build"
elif command -v lintian >/dev/null; then
  lintian_seen=yes
  lintian --tag-display-limit 0 --display-info --display-experimental --pedantic "$deb" \
    > "$work/lintian" 2>&1 || true
  findings=$(grep -E '^[A-Z]: ' "$work/lintian" | grep -vE '^E: course-select: bogus-mail-host(-in-debian-changelog)? ' || true)
  [ -z "$findings" ] || fail "lintian finds: $findings"
fi

if [ "$with_windows" = with-windows ]; then
  zip=$work/out/course-select-$version-windows-x86_64.zip
  if [ ! -f "$zip" ]; then
    fail "no $(basename "$zip") in: $(ls "$work/out")"
  else
    mkdir "$work/zip"
    (cd "$work/zip" && cmake -E tar xf "$zip")
    [ "$(cd "$work/zip" && find . -mindepth 1 | sort | tr '\n' ' ')" = \
      "./LICENSE.txt ./course-select.exe ./readme.txt " ] ||
      fail "the zip holds: $(cd "$work/zip" && find . -mindepth 1)"
    readme=$work/zip/readme.txt
    [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "readme.txt has no byte order mark"
    iconv -f UTF-8 -t UTF-8 "$readme" > /dev/null || fail "readme.txt is not UTF-8"
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] || fail "readme.txt has lines without CR LF"
    grep -q 'course-select.exe' "$readme" || fail "readme.txt does not say which file to start"
    grep -qE 'course-select\.exe"? --resume' "$readme" || fail "readme.txt does not tell how to start with --resume"
    grep -q '快捷方式' "$readme" || fail "readme.txt does not tell how to make a shortcut"
    cmp -s "$work/zip/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not LICENSE"
    [ "$(head -c 2 "$work/zip/course-select.exe")" = MZ ] || fail "course-select.exe is no Windows program"
    wine=$(command -v wine64 || command -v wine || true)
    [ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; }
    if [ -n "$wine" ]; then
      export WINEPREFIX=${WINEPREFIX:-$PWD/wine-prefix} WINEDEBUG=-all
      [ "$(timeout 120 "$wine" "$work/zip/course-select.exe" --version 2>/dev/null)" = \
        "$("$program" --version)" ] || fail "the zipped program does not answer --version as the POSIX one"
    fi
  fi
fi

if [ $failures -gt 0 ]; then
  cat "$work/cpack.log"
  exit 1
fi
if [ $lintian_seen = no ]; then
  echo "SKIP: all passes, but lintian is not installed: the package's lintian findings are not seen"
  exit 77
fi
echo "PASS: $(basename "$deb")${with_windows:+ and the Windows zip}"
