#!/usr/bin/env bash
# The set-up commands on machines that lack some of what they need, played
# with stand-ins for apt-get, sudo, id, make and the tools themselves on a
# PATH of their own: each installs only what is missing and says so, as
# root itself, through sudo where there is one, and otherwise prints the
# one apt-get line to run and stops; a package that cannot be installed is
# named and the rest still are; then it builds and starts the program, or
# runs the tests. Nothing is installed for real.
#
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "${1:?usage: setup_test.sh SOURCE_DIR}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A stand-in command that records its arguments, one call a line, in
# $work/calls.
stand_in() {
  printf '#!/bin/bash\necho "%s $*" >> "%s/calls"\n' "$1" "$work" > "$bin/$1"
  chmod +x "$bin/$1"
}

# play SCRIPT UID PRESENT...: runs setup/SCRIPT as that user id on a
# machine where only the PRESENT commands (sudo among them, when named)
# exist. apt-get installs a package as a command of its name, and refuses
# any package named in $refused. The output goes to $work/out, the status
# to $status, the calls to $work/calls.
play() {
  local script=$1 uid=$2
  shift 2
  bin=$work/bin
  rm -rf "$bin" "$work/calls"
  mkdir "$bin"
  touch "$work/calls"
  ln -s "$(command -v dirname)" "$bin/dirname"
  ln -s "$(command -v env)" "$bin/env"
  ln -s "$(command -v grep)" "$bin/grep"
  printf '#!/bin/bash\necho %s\n' "$uid" > "$bin/id"
  cat > "$bin/apt-get" <<EOF_APT
#!/bin/bash
echo "apt-get \$*" >> "$work/calls"
[ "\$1" = install ] || exit 0
shift
packages=()
for p in "\$@"; do
  [[ \$p == -* ]] && continue
  for r in ${refused:-}; do [ "\$p" = "\$r" ] && exit 100; done
  packages+=("\$p")
done
for p in "\${packages[@]}"; do
  printf '#!/bin/bash\\necho "%s \$*" >> "%s/calls"\\n' "\$p" "$work" > "$bin/\$p"
  $(command -v chmod) +x "$bin/\$p"
done
EOF_APT
  chmod +x "$bin/id" "$bin/apt-get"
  local tool
  for tool in "$@"; do
    if [ "$tool" = sudo ]; then
      printf '#!/bin/bash\necho "sudo $*" >> "%s/calls"\nexec "$@"\n' "$work" > "$bin/sudo"
      chmod +x "$bin/sudo"
    else
      stand_in "$tool"
    fi
  done
  status=0
  env -i PATH="$bin" HOME="$work" /bin/bash "$source_dir/setup/$script" > "$work/out" 2>&1 || status=$?
}

said() { grep -qF -- "$1" "$work/out" || fail "$2: it does not say \"$1\": $(cat "$work/out")"; }
called() { grep -qxF -- "$1" "$work/calls" || fail "$2: no call \"$1\" in: $(cat "$work/calls")"; }
not_called() { ! grep -qF -- "$1" "$work/calls" || fail "$2: a call of \"$1\": $(cat "$work/calls")"; }
install_line="install -y -q --no-install-recommends"

# setup/run: a table of machines.
# case | uid | present commands | what apt-get installs ("" for nothing)
while IFS='|' read -r name uid present packages; do
  # shellcheck disable=SC2086
  play run "$uid" $present
  if [ -z "$packages" ]; then
    [ $status = 0 ] || fail "$name: status $status: $(cat "$work/out")"
    said "setup: nothing to install for building the program" "$name"
    not_called apt-get "$name"
  else
    [ $status = 0 ] || fail "$name: status $status: $(cat "$work/out")"
    said "setup: installing for building the program: $packages" "$name"
    called "apt-get update -q" "$name"
    called "apt-get $install_line $packages" "$name"
  fi
  called "make -C $source_dir --no-print-directory run" "$name"
done <<'EOF_CASES'
bare, as root|0||g++ cmake make
a compiler but no make, as root|0|g++ cmake|make
through sudo|1000|sudo|g++ cmake make
everything there|1000|g++ cmake make|
EOF_CASES
# sudo was the way: every apt-get went through it.
play run 1000 sudo
called "sudo env DEBIAN_FRONTEND=noninteractive apt-get $install_line g++ cmake make" "through sudo"

# No root and no sudo: the line to run, and nothing else happens.
play run 1000 g++
[ $status = 1 ] || fail "without root or sudo: status $status, not 1"
said "setup: missing for building the program: cmake make; run as root, then this again:" "without root or sudo"
said "  apt-get update && apt-get install -y --no-install-recommends cmake make" "without root or sudo"
[ ! -s "$work/calls" ] || fail "without root or sudo: calls: $(cat "$work/calls")"

# setup/test on a machine with the build tools: the tests' tools are
# installed together; one that cannot be had is named, the others are
# installed one by one, and the tests still run.
everything_but_tests="g++ cmake make"
refused=lintian play test 0 $everything_but_tests locale-gen
[ $status = 0 ] || fail "setup/test: status $status: $(cat "$work/out")"
said "setup: installing for the build and the tests: tmux strace man-db dpkg-dev file lintian gzip libc-bin" "setup/test"
said "setup: lintian cannot be installed here: the tests that need it skip" "setup/test"
for p in tmux file clang; do called "apt-get $install_line $p" "setup/test, one by one"; done
for target in test sanitize; do called "make $target" "setup/test"; done
not_called "make fuzz-check" "setup/test without a fuzzer runtime"
said "setup: no clang with libFuzzer here: no fuzz check" "setup/test"

# No root and no sudo: one line for all that is missing; without the
# tests' tools the tests still run, without a build tool nothing does.
play test 1000 $everything_but_tests
[ $status = 0 ] || fail "setup/test without root: status $status: $(cat "$work/out")"
said "setup: missing for the build and the tests: tmux strace" "setup/test without root"
said "  apt-get update && apt-get install -y --no-install-recommends tmux strace" "setup/test without root"
called "make test" "setup/test without root"
play test 1000 cmake make
[ $status = 1 ] || fail "setup/test without root or a compiler: status $status, not 1"
said "setup: missing for the build and the tests: g++ tmux strace" "setup/test without root or a compiler"
not_called make "setup/test without root or a compiler"

if [ $failures -gt 0 ]; then
  exit 1
fi
echo "PASS: the set-up commands install what is missing and only that, as root, through sudo or by a printed line"
