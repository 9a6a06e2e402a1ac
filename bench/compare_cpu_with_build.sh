#!/usr/bin/env bash
# Runs this tree's Tarnwick and another build of it side by side, each with its
# dashboard window shown on a private X server of its own, over the same
# minutes of the same machine, and prints the CPU time each used over a steady
# stretch and the ratio this / other, for a few rounds, then the medians. The
# two share whatever else the machine does, so the ratio holds on a machine
# that is not quiet, where figures taken one after the other would not.
#
#   bench/compare_cpu_with_build.sh [--with-app] OTHER_BUILD [seconds] [rounds]   (60 and 5)
#
# OTHER_BUILD is a release build folder of another commit, holding its
# `tarnwick` (a worktree of that commit built with -DCMAKE_BUILD_TYPE=Release).
# This tree's binary comes from build/bench, built when there is none; set
# TARNWICK_BUILD to a release build folder to use its binary instead.
#
# On a bare machine no app group is large enough for the Overview's Top App
# Memory card, which then turns its busy indicator eight steps a second: the
# window handles many events, and whatever each event costs shows. With
# --with-app a stand-in desktop app holding 300 MB runs meanwhile (as any
# browser does), so the card shows its rows, as on a user's desktop, and the
# window is idle between samples.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/app_standin.sh"
source "$(dirname "${BASH_SOURCE[0]}")/started_app.sh"
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh"
source "$(dirname "${BASH_SOURCE[0]}")/thread_time.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
with_app=0
if [[ "${1:-}" == --with-app ]]; then
  with_app=1
  shift
fi
if (($# < 1)) || [[ ! -x "$1/tarnwick" ]]; then
  echo "usage: $0 [--with-app] OTHER_BUILD [seconds] [rounds]  (OTHER_BUILD holds a tarnwick)" >&2
  exit 2
fi
other="$(cd "$1" && pwd)"
seconds="${2:-60}"
rounds="${3:-5}"
this="${TARNWICK_BUILD:-$root/build/bench}"
release_build "$this"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

work="$(mktemp -d)"
standin=""
runners=()
cleanup() {
  local runner
  for runner in "${runners[@]}"; do kill "$runner" 2>/dev/null || true; done
  if [[ -n "$standin" ]]; then kill "$standin" 2>/dev/null || true; fi
  rm -rf "$work"
  true
}
trap cleanup EXIT
if ((with_app)); then standin="$(start_app_standin)"; fi

# Starts BUILD's Tarnwick on an X server of its own with settings of its own
# (one copy runs per settings folder), and prints the X runner's process id.
start() {
  local name="$1" build="$2" home="$work/$1-home"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" xvfb-run -a -s "-screen 0 1920x1200x24" \
    env QT_QPA_PLATFORM=xcb "$build/tarnwick" --ui-testing >/dev/null 2>&1 &
  echo $!
}

echo "this:  $this/tarnwick"
echo "other: $other/tarnwick"
for round in $(seq "$rounds"); do
  this_runner="$(start this "$this")"
  other_runner="$(start other "$other")"
  runners=("$this_runner" "$other_runner")
  this_app="$(started_app "$this_runner" "$this")" || {
    echo "this build's Tarnwick did not start" >&2
    exit 1
  }
  other_app="$(started_app "$other_runner" "$other")" || {
    echo "the other build's Tarnwick did not start" >&2
    exit 1
  }
  # Skip the start-up; measure the steady state.
  sleep 8
  thread_ns "$this_app" >"$work/this.0"
  thread_ns "$other_app" >"$work/other.0"
  sleep "$seconds"
  thread_ns "$this_app" >"$work/this.1"
  thread_ns "$other_app" >"$work/other.1"
  this_ns=$(ns_between "$work/this.0" "$work/this.1")
  other_ns=$(ns_between "$work/other.0" "$work/other.1")
  kill "$this_app" "$other_app" 2>/dev/null || true
  wait "$this_runner" "$other_runner" 2>/dev/null || true
  runners=()
  awk -v r="$round" -v a="$this_ns" -v b="$other_ns" -v s="$seconds" 'BEGIN {
    printf "round %d: this %.3f ms/s, other %.3f ms/s, ratio this/other %.3f\n",
      r, a / 1e6 / s, b / 1e6 / s, (b > 0 ? a / b : 0)
  }' | tee -a "$work/rounds"
done
this_median=$(awk '{ print $4 }' "$work/rounds" | median)
other_median=$(awk '{ print $7 }' "$work/rounds" | median)
ratio_median=$(awk '{ print $NF }' "$work/rounds" | median)
echo "median over $rounds rounds of $seconds s: this $this_median ms/s, other $other_median ms/s," \
  "ratio this/other $ratio_median"
