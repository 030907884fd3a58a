# Sourced by the tests that run the program under strace to kill it at a
# chosen call: skips the test (77) where strace is missing or may not
# trace, and sets what every traced run needs: the C locale, and no leak
# check for a program built with AddressSanitizer, since that check cannot
# run under ptrace and would stop every traced run. Then gives the test a
# fresh work directory ($work), which goes with it unless KEEP_WORK=1 asks
# to keep it for a look after a failure.
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "skipped: strace may not trace here"; exit 77; }

export LC_ALL=C
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi' EXIT
