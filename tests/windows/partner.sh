# Sourced by the Windows tests after wine.sh: the Windows program driven
# through a pipe by a partner that answers each screen only once it has
# seen it, as an expect script would. The partner holds the write end of a
# FIFO that is the program's standard input, so the program waits for each
# answer; its output goes to a file the partner reads.
#
# partner_start DIR PROGRAM ARGS...  starts it in DIR; its files are
#                                     DIR.in, DIR.out and DIR.err
# partner_wait_for DIR FILE           waits until DIR.out ends with FILE's bytes
# partner_answer DIR TEXT             sends TEXT (UTF-8 here, GBK to the program)
# partner_end DIR                     ends its input, waits; its status
#                                     lands in DIR.status
# partner_kill DIR                    ends it with SIGKILL, waits

declare -A partner_pid partner_holder

partner_start() {
  local dir=$1 program=$2
  shift 2
  mkdir -p "$dir"
  rm -f "$dir.in" "$dir.out" "$dir.err" "$dir.status"
  mkfifo "$dir.in"
  (cd "$dir" && exec "$wine" "$program" "$@" < "$dir.in" > "$dir.out" 2> "$dir.err") &
  partner_pid[$dir]=$!
  # Holds the FIFO open between answers; no other process gets its end.
  sleep 100000 > "$dir.in" &
  partner_holder[$dir]=$!
}

# Bounded: 60 s at most (Wine starts slowly), looking every 0.1 s.
partner_wait_for() {
  local dir=$1 tail=$2 size
  size=$(stat -c %s "$tail")
  for _ in $(seq 600); do
    if [ -s "$dir.out" ] && cmp -s <(tail -c "$size" "$dir.out") "$tail"; then return 0; fi
    sleep 0.1
  done
  echo "the output of $dir never ended with the screen awaited; it ends with:"
  tail -c 300 "$dir.out" | iconv -f GBK -t UTF-8 -c
  echo
  return 1
}

partner_answer() {
  printf '%s' "$2" | iconv -f UTF-8 -t GBK > "$1.in"
}

# The end of input: the holder goes.
partner_end() {
  local dir=$1 status=0
  kill "${partner_holder[$dir]}" 2>/dev/null || true
  wait "${partner_holder[$dir]}" 2>/dev/null || true
  wait "${partner_pid[$dir]}" || status=$?
  echo "$status" > "$dir.status"
  unset "partner_pid[$dir]" "partner_holder[$dir]"
}

partner_kill() {
  kill -KILL "${partner_pid[$1]}"
  partner_end "$1"
}

# Whatever partner is still running when the test stops.
partner_cleanup() {
  local dir
  for dir in "${!partner_pid[@]}"; do
    kill -KILL "${partner_pid[$dir]}" "${partner_holder[$dir]}" 2>/dev/null || true
  done
}
