# What the set-up scripts share: finding the Debian packages this machine
# lacks and installing them with apt-get, as root, through sudo, or, where
# neither can be had, by printing the one line to run as root. Sourced by
# setup/run and setup/test; bash only, so a bare Debian system runs it.

missing=()  # packages the command cannot do without, in the order found
wanted=()   # packages some tests need, which skip without them

# need PACKAGE CHECK...: PACKAGE joins `missing` unless the command CHECK
# succeeds. want PACKAGE CHECK...: the same for `wanted`.
need() { lacks "$@" && missing+=("$1") || true; }
want() { lacks "$@" && wanted+=("$1") || true; }

# lacks PACKAGE CHECK...: whether CHECK fails and PACKAGE is not listed yet.
lacks() {
  local package=$1 p
  shift
  "$@" >/dev/null 2>&1 && return 1
  for p in "${missing[@]}" "${wanted[@]}"; do [ "$p" = "$package" ] && return 1; done
  return 0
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

# apt-get install of its arguments, without questions.
apt_install() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

# install_missing PURPOSE: installs every package in `missing` and
# `wanted`, saying which first, or says that nothing is missing. When that
# fails, `missing` alone, then each of `wanted` one by one, naming each
# that cannot be had (the tests that need it skip and say so). Without a
# way to be root it prints the one line to run as root, and stops the
# script when a package of `missing` is among them.
install_missing() {
  local purpose=$1 all=("${missing[@]}" "${wanted[@]}") p
  if [ ${#all[@]} -eq 0 ]; then
    echo "setup: nothing to install for $purpose"
    return
  fi
  if ! can_be_root; then
    if [ ${#missing[@]} -gt 0 ]; then
      echo "setup: missing for $purpose: ${all[*]}; run as root, then this again:"
    else
      echo "setup: missing for $purpose: ${all[*]} (without them some tests skip); as root:"
    fi
    echo "  apt-get update && apt-get install -y --no-install-recommends ${all[*]}"
    [ ${#missing[@]} -eq 0 ] || exit 1
    return
  fi
  echo "setup: installing for $purpose: ${all[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q || true
  apt_install "${all[@]}" && return
  if [ ${#missing[@]} -gt 0 ] && ! apt_install "${missing[@]}"; then
    echo "setup: apt-get could not install ${missing[*]}"
    exit 1
  fi
  for p in "${wanted[@]}"; do
    apt_install "$p" || echo "setup: $p cannot be installed here: the tests that need it skip"
  done
}
