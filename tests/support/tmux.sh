# Sourced by the tests that type into a real terminal: `source tmux.sh
# TOOL...` skips the test (77) when tmux or one of the tools named is
# missing, then gives it a tmux server of its own on a socket in a fresh
# work directory ($work), which goes with the test. Keys and captures are in
# UTF-8. The test sets `pane` to the pane it types into and reads.
for tool in tmux "$@"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

export LC_ALL=C.UTF-8
unset TMUX
work=$(mktemp -d)
socket="$work/tmux.sock"
tm() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# The pane's window.
window() { tm capture-pane -p -t "$pane"; }
# The pane's window and scrollback, without the empty rows below the text.
screen() {
  tm capture-pane -p -t "$pane" -S - -E - | awk '
    { lines[NR] = $0; if ($0 != "") last = NR }
    END { for (n = 1; n <= last; n++) print lines[n] }'
}
fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  screen
  exit 1
}

# Bounded polls: a poll looks every $poll_seconds for $wait_seconds at most
# (120 s, for a sanitized build on a busy machine), and ends as soon as its
# state holds.
wait_seconds=120
poll_seconds=0.1
wait_until() {  # description, then a command that succeeds once it holds
  local what=$1 end=$((SECONDS + wait_seconds))
  shift
  until "$@"; do
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep "$poll_seconds"
  done
}
