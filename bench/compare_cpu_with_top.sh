#!/usr/bin/env bash
# Runs Tarnwick with its dashboard window shown on a private X server next to
# procps' top refreshing every 4 seconds (the same period as Tarnwick's
# sampling), for a few minutes, then prints each process's CPU time (its own
# plus its waited-for children's) and the ratio Tarnwick / top.
#
#   bench/compare_cpu_with_top.sh [--with-app] [seconds]   (default 180)
#
# A bare machine has no app group large enough for the Overview's Top App
# Memory card, which then shows its turning busy indicator for as long as the
# window is open. --with-app also runs a stand-in desktop app holding 300 MB
# (as any browser does), so the card shows its rows as on a user's desktop.
#
# Builds a release binary into build/bench when there is none; set
# TARNWICK_BUILD to a release build folder to use its binary instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
with_app=0
if [[ "${1:-}" == "--with-app" ]]; then
  with_app=1
  shift
fi
seconds="${1:-180}"
build="${TARNWICK_BUILD:-$root/build/bench}"
if [[ ! -x "$build/tarnwick" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=OFF >/dev/null
  cmake --build "$build" --target tarnwick >/dev/null
fi

# Each thread's run time in nanoseconds ("tid ns" lines), from the
# scheduler's own accounting: the tick counts of /proc/<pid>/stat charge
# whole ticks to whoever runs when one falls, which at a fraction of a percent
# of a CPU is as much noise as signal over a few minutes.
thread_ns() {
  local task
  for task in /proc/"$1"/task/*; do
    [[ -r "$task/schedstat" ]] && echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat")"
  done
}
# The run time of the threads alive at the end since the start (a thread
# started meanwhile counts from zero), in nanoseconds.
ns_between() {
  awk 'NR == FNR { start[$1] = $2; next } { total += $2 - ($1 in start ? start[$1] : 0) }
       END { printf "%d\n", total }' "$1" "$2"
}
# The children's share (cutime + cstime), in clock ticks.
child_ticks() {
  awk '{ sub(/^.*\) /, ""); print $14 + $15 }' "/proc/$1/stat"
}

home="$(mktemp -d)"
app_standin=""
trap 'rm -rf "$home"; [[ -n "$app_standin" ]] && kill "$app_standin" 2>/dev/null; true' EXIT
if ((with_app)); then
  python3 -c 'import time; kept = b"x" * (300 << 20); time.sleep(1e9)' &
  app_standin=$!
fi
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"

xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb "$build/tarnwick" --ui-testing >/dev/null 2>&1 &
runner=$!
top -b -d 4 >/dev/null &
viewer=$!

# The app is the xvfb-run child whose command is the binary.
app=""
for _ in $(seq 50); do
  app="$(pgrep -n -f "^$build/tarnwick" || true)"
  [[ -n "$app" ]] && break
  sleep 0.2
done
if [[ -z "$app" ]]; then
  echo "Tarnwick did not start." >&2
  kill "$viewer" "$runner" 2>/dev/null || true
  exit 1
fi

# Skip the start-up; measure the steady state.
sleep 8
thread_ns "$app" >"$home/app0"; thread_ns "$viewer" >"$home/top0"; kids0=$(child_ticks "$app")
sleep "$seconds"
thread_ns "$app" >"$home/app1"; thread_ns "$viewer" >"$home/top1"; kids1=$(child_ticks "$app")
app_ns=$(ns_between "$home/app0" "$home/app1"); top_ns=$(ns_between "$home/top0" "$home/top1")
kill "$viewer" 2>/dev/null || true
kill "$app" 2>/dev/null || true
wait "$runner" 2>/dev/null || true

hz=$(getconf CLK_TCK)
awk -v a="$app_ns" -v k=$((kids1 - kids0)) -v t="$top_ns" -v hz="$hz" -v s="$seconds" 'BEGIN {
  a = a / 1e9 + k / hz; t = t / 1e9
  printf "over %d s: tarnwick %.3f s CPU (%.3f%%; its commands %.2f s), top %.3f s CPU (%.3f%%)\n",
         s, a, 100 * a / s, k / hz, t, 100 * t / s
  if (t > 0) printf "ratio tarnwick/top: %.2f\n", a / t; else print "ratio: top used no CPU"
}'
