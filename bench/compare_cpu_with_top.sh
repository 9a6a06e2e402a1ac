#!/usr/bin/env bash
# Runs Tarnwick with its dashboard window shown on a private X server next to
# terminal process viewers refreshing every 4 seconds (the same period as
# Tarnwick's sampling), for a few minutes, then prints each process's CPU time
# (its own plus its waited-for children's) and the ratio Tarnwick / viewer
# for each viewer.
#
#   bench/compare_cpu_with_top.sh [--with-app] [--viewer NAME]... [seconds]   (default 180)
#
# Viewers, as Debian packages them and at a 4-second refresh, each drawing its
# screen in a detached tmux window as it would in a terminal:
#   top    procps' top: top -d 4
#   htop   htop -d 40 (tenths of a second)
#   btop   btop with update_ms = 4000 in its configuration
# Without --viewer all three run, side by side over the same minutes. A viewer
# that is not installed is skipped with a line saying so. Without tmux, htop
# and btop are skipped and top runs in batch mode (top -b -d 4, which draws no
# screen), and its line says so; `apt-get install htop btop tmux` adds them.
#
# A bare machine has no app group large enough for the Overview's Top App
# Memory card, which then shows its turning busy indicator for as long as the
# window is open. --with-app also runs a stand-in desktop app holding 300 MB
# (as any browser does), so the card shows its rows as on a user's desktop.
#
# Builds a release binary into build/bench when there is none; set
# TARNWICK_BUILD to a release build folder to use its binary instead. Two
# copies of the script may run at once on different builds (each has its own
# settings, X server and viewers), to compare builds over the same minutes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/app_standin.sh"
source "$(dirname "${BASH_SOURCE[0]}")/started_app.sh"
source "$(dirname "${BASH_SOURCE[0]}")/release_build.sh"
source "$(dirname "${BASH_SOURCE[0]}")/thread_time.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
with_app=0
viewers=()
while (($#)); do
  case "$1" in
  --with-app) with_app=1 ;;
  --viewer)
    shift
    case "${1:-}" in
    top | htop | btop) viewers+=("$1") ;;
    *)
      echo "--viewer takes top, htop or btop" >&2
      exit 2
      ;;
    esac
    ;;
  *) break ;;
  esac
  shift
done
((${#viewers[@]})) || viewers=(top htop btop)
seconds="${1:-180}"
build="${TARNWICK_BUILD:-$root/build/bench}"
release_build "$build"

# The children's share (cutime + cstime), in clock ticks.
child_ticks() {
  awk '{ sub(/^.*\) /, ""); print $14 + $15 }' "/proc/$1/stat"
}

home="$(mktemp -d)"
app_standin=""
# The terminal viewers run in windows of a tmux server of this run's own.
tmux_socket="tarnwick-cpu-$$"
cleanup() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  if [[ -n "$app_standin" ]]; then kill "$app_standin" 2>/dev/null || true; fi
  rm -rf "$home"
  true
}
trap cleanup EXIT
if ((with_app)); then app_standin="$(start_app_standin)"; fi
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_CONFIG_HOME/btop"
echo "update_ms = 4000" >"$XDG_CONFIG_HOME/btop/btop.conf"

xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb "$build/tarnwick" --ui-testing >/dev/null 2>&1 &
runner=$!

# Starts a terminal viewer in a detached tmux session of a fixed size, named
# after it, and prints its process id (the session's shell execs it).
in_terminal() {
  local name="$1"
  shift
  if ! command -v tmux >/dev/null; then
    echo "$name: tmux is not installed; skipped (the Debian package tmux)" >&2
    return 1
  fi
  tmux -L "$tmux_socket" -f /dev/null new-session -d -s "$name" -x 160 -y 48 \
    "exec env LANG=C.UTF-8 $*"
  tmux -L "$tmux_socket" list-panes -t "$name" -F '#{pane_pid}'
}

declare -A viewer_pid=()
shown=()
for viewer in "${viewers[@]}"; do
  if ! command -v "$viewer" >/dev/null; then
    echo "$viewer: not installed; skipped (the Debian package $viewer)"
    continue
  fi
  case "$viewer" in
  top)
    if command -v tmux >/dev/null; then
      viewer_pid[$viewer]="$(in_terminal top top -d 4)"
    else
      echo "top: tmux is not installed; measured in batch mode (top -b -d 4), which draws no screen"
      top -b -d 4 >/dev/null &
      viewer_pid[$viewer]=$!
    fi
    ;;
  htop) viewer_pid[$viewer]="$(in_terminal htop htop -d 40)" || continue ;;
  btop) viewer_pid[$viewer]="$(in_terminal btop btop --utf-force)" || continue ;;
  esac
  shown+=("$viewer")
done

if ! app="$(started_app "$runner" "$build")"; then
  echo "Tarnwick did not start." >&2
  kill "$runner" 2>/dev/null || true
  exit 1
fi

# Skip the start-up; measure the steady state.
sleep 8
for viewer in "${shown[@]}"; do
  if [[ ! -d /proc/${viewer_pid[$viewer]} ]]; then
    echo "$viewer: ended at start; skipped"
    unset "viewer_pid[$viewer]"
  fi
done
thread_ns "$app" >"$home/app0"
kids0=$(child_ticks "$app")
for viewer in "${!viewer_pid[@]}"; do thread_ns "${viewer_pid[$viewer]}" >"$home/$viewer.0"; done
sleep "$seconds"
thread_ns "$app" >"$home/app1"
kids1=$(child_ticks "$app")
for viewer in "${!viewer_pid[@]}"; do thread_ns "${viewer_pid[$viewer]}" >"$home/$viewer.1"; done
app_ns=$(ns_between "$home/app0" "$home/app1")
if [[ -n "${viewer_pid[top]:-}" ]]; then kill "${viewer_pid[top]}" 2>/dev/null || true; fi
kill "$app" 2>/dev/null || true
wait "$runner" 2>/dev/null || true

hz=$(getconf CLK_TCK)
app_s=$(awk -v a="$app_ns" -v k=$((kids1 - kids0)) -v hz="$hz" 'BEGIN { printf "%.6f", a / 1e9 + k / hz }')
awk -v a="$app_s" -v k=$((kids1 - kids0)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "over %d s: tarnwick %.3f s CPU (%.3f%%; its commands %.2f s)\n", s, a, 100 * a / s, k / hz
}'
for viewer in "${shown[@]}"; do
  [[ -n "${viewer_pid[$viewer]:-}" ]] || continue
  viewer_ns=$(ns_between "$home/$viewer.0" "$home/$viewer.1")
  awk -v a="$app_s" -v t="$viewer_ns" -v s="$seconds" -v name="$viewer" 'BEGIN {
    t = t / 1e9
    printf "%-5s %.3f s CPU (%.3f%%)  ", name, t, 100 * t / s
    if (t > 0) printf "ratio tarnwick/%s: %.2f\n", name, a / t; else printf "used no CPU\n"
  }'
done
