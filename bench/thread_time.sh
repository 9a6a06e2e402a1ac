# Sourced by the bench scripts: a process's CPU time from the scheduler's own
# accounting. The tick counts of /proc/<pid>/stat charge whole ticks to
# whoever runs when one falls, which at a fraction of a percent of a CPU is as
# much noise as signal over a few minutes.

# thread_ns PID prints each thread's run time in nanoseconds ("tid ns" lines).
thread_ns() {
  local task ns
  for task in /proc/"$1"/task/*; do
    # A thread may end between the listing and the read; it no longer counts.
    ns="$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)" || continue
    echo "${task##*/} $ns"
  done
}
# ns_between START END prints the run time between two thread_ns readings of
# the threads alive at the end (a thread started meanwhile counts from zero),
# in nanoseconds.
ns_between() {
  awk 'NR == FNR { start[$1] = $2; next } { total += $2 - ($1 in start ? start[$1] : 0) }
       END { printf "%.0f\n", total }' "$1" "$2"
}
