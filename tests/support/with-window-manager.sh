#!/usr/bin/env bash
# On the X display in DISPLAY (a virtual one from xvfb-run): starts openbox,
# waits until it manages the screen, runs the given command with
# TARNWICK_TEST_WINDOW_MANAGER set, then stops openbox.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  echo "with-window-manager.sh: no X display; run it under xvfb-run" >&2
  exit 2
fi

openbox --sm-disable >/dev/null 2>&1 &
manager_pid=$!
cleanup() {
  kill "$manager_pid" 2>/dev/null || true
  wait "$manager_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A manager that runs names its check window on the root window.
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "with-window-manager.sh: openbox did not start" >&2
  exit 2
fi

TARNWICK_TEST_WINDOW_MANAGER=openbox "$@"
