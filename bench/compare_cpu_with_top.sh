#!/usr/bin/env bash
# Runs Tarnwick with its dashboard window shown on a private X server next to
# procps' top refreshing every 4 seconds (the same period as Tarnwick's
# sampling), for a few minutes, then prints each process's CPU time (its own
# plus its waited-for children's) and the ratio Tarnwick / top.
#
#   bench/compare_cpu_with_top.sh [seconds]   (default 180)
#
# Builds a release binary into build/bench when there is none; set
# TARNWICK_BUILD to a release build folder to use its binary instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-180}"
build="${TARNWICK_BUILD:-$root/build/bench}"
if [[ ! -x "$build/tarnwick" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=OFF >/dev/null
  cmake --build "$build" --target tarnwick >/dev/null
fi

# utime + stime + cutime + cstime of a process, in clock ticks.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat"
}
# The children's share alone (cutime + cstime).
child_ticks() {
  awk '{ sub(/^.*\) /, ""); print $14 + $15 }' "/proc/$1/stat"
}

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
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
app0=$(cpu_ticks "$app"); top0=$(cpu_ticks "$viewer"); kids0=$(child_ticks "$app")
sleep "$seconds"
app1=$(cpu_ticks "$app"); top1=$(cpu_ticks "$viewer"); kids1=$(child_ticks "$app")
kill "$viewer" 2>/dev/null || true
kill "$app" 2>/dev/null || true
wait "$runner" 2>/dev/null || true

hz=$(getconf CLK_TCK)
awk -v a=$((app1 - app0)) -v k=$((kids1 - kids0)) -v t=$((top1 - top0)) -v hz="$hz" \
  -v s="$seconds" 'BEGIN {
  printf "over %d s: tarnwick %.2f s CPU (%.2f%%; its commands %.2f s), top %.2f s CPU (%.2f%%)\n",
         s, a / hz, 100 * a / hz / s, k / hz, t / hz, 100 * t / hz / s
  if (t > 0) printf "ratio tarnwick/top: %.2f\n", a / t; else print "ratio: top used no CPU"
}'
