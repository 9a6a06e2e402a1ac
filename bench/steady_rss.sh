#!/usr/bin/env bash
# Runs Tarnwick with its dashboard window shown on a private X server, with
# fresh settings in a home folder of its own, and prints its resident memory
# (VmRSS, and the peak VmHWM) once a minute, so a slow climb shows as well as
# the level it settles at.
#
#   bench/steady_rss.sh [minutes]   (default 10)
#
# Builds a release binary into build/bench when there is none; set
# TARNWICK_BUILD to a release build folder to use its binary instead. Two
# copies may run at once on different builds, to compare them over the same
# minutes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/started_app.sh"
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
build="${TARNWICK_BUILD:-$root/build/bench}"
release_build "$build"

home="$(mktemp -d)"
runner=""
cleanup() {
  if [[ -n "$runner" ]]; then kill "$runner" 2>/dev/null || true; fi
  rm -rf "$home"
  true
}
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"

xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb "$build/tarnwick" --ui-testing >/dev/null 2>&1 &
runner=$!

if ! app="$(started_app "$runner" "$build")"; then
  echo "Tarnwick did not start." >&2
  exit 1
fi

field() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$app/status"; }
echo "minute  rss_kib  peak_kib  processes"
for ((minute = 1; minute <= minutes; ++minute)); do
  sleep 60
  if [[ ! -d /proc/$app ]]; then
    echo "Tarnwick ended early." >&2
    exit 1
  fi
  printf "%6d  %7d  %8d  %9d\n" "$minute" "$(field VmRSS)" "$(field VmHWM)" \
    "$(ps -e --no-headers | wc -l)"
done
kill "$app" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
