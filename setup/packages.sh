# What the set-up scripts share: finding the Debian packages this machine
# lacks and installing them with apt-get, as root, through sudo, or, where
# neither can be had, by printing the one line to run as root. Sourced by
# setup/run and setup/test; bash only, so a bare Debian system runs it.

missing=()  # the packages to install, in the order they were found missing

# need PACKAGE CHECK...: PACKAGE joins `missing` unless the command CHECK
# succeeds (and unless it is already there).
need() {
  local package=$1
  shift
  "$@" >/dev/null 2>&1 && return
  local p
  for p in "${missing[@]}"; do [ "$p" = "$package" ] && return; done
  missing+=("$package")
}

has() { command -v "$1"; }

# The one file of a header or library that a package brings.
has_file() { [ -e "$1" ]; }

# Runs its arguments as root: itself when it is root, through sudo where
# there is sudo, otherwise not at all (status 1).
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif has sudo >/dev/null; then
    sudo "$@"
  else
    return 1
  fi
}

can_be_root() { [ "$(id -u)" = 0 ] || has sudo >/dev/null; }

apt_line() { echo "apt-get update && apt-get install -y --no-install-recommends $*"; }

# apt-get install of its arguments, without questions.
apt_install() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

updated=no
apt_update() {
  [ $updated = yes ] && return
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q && updated=yes
}

# Installs every package in `missing`, saying which first; with nothing
# missing it says so. Without a way to be root it prints the line to run
# and stops the script.
install_required() {
  if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: nothing to install for $1"
    return
  fi
  if ! can_be_root; then
    echo "setup: $1 needs ${missing[*]}; run as root, then this again:"
    echo "  $(apt_line "${missing[@]}")"
    exit 1
  fi
  echo "setup: installing for $1: ${missing[*]}"
  apt_update && apt_install "${missing[@]}" || {
    echo "setup: apt-get could not install ${missing[*]}"
    exit 1
  }
  missing=()
}

# Installs what it can of `missing`: all at once, or, when that fails, one
# by one, naming each package that could not be had (the tests that need
# it skip and say so). Without a way to be root it prints the line to run
# and goes on without them.
install_optional() {
  if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: nothing to install for $1"
    return
  fi
  if ! can_be_root; then
    echo "setup: $1 wants ${missing[*]}; without them their tests skip. As root:"
    echo "  $(apt_line "${missing[@]}")"
    missing=()
    return
  fi
  echo "setup: installing for $1: ${missing[*]}"
  if ! { apt_update && apt_install "${missing[@]}"; }; then
    local p
    for p in "${missing[@]}"; do
      apt_install "$p" || echo "setup: $p cannot be installed here: the tests that need it skip"
    done
  fi
  missing=()
}
