#!/usr/bin/env bash
# Inside a private session bus: starts an unlocked login keyring (the Secret
# Service) in throw-away folders, runs the given command, then removes them.
# Its own runtime folder keeps the daemon from finding, and trying to unlock,
# a desktop keyring that the developer already has running.
set -euo pipefail

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "with-keyring.sh: no session bus; run it under dbus-run-session" >&2
  exit 2
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-keyring.XXXXXX")"
cleanup() {
  if [ -n "${keyring_pid:-}" ]; then
    kill "$keyring_pid" 2>/dev/null || true
    wait "$keyring_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -m 0700 "$scratch/data" "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime"

# In the foreground of a background job, so its process number is known and
# it is stopped with everything else.
printf 'tarnwick-test\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
keyring_pid=$!
export GNOME_KEYRING_CONTROL="$XDG_RUNTIME_DIR/keyring"

# The daemon answers on the bus a moment after it starts; wait for it so the
# first test does not race it.
ready=false
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true'; then
    ready=true
    break
  fi
  sleep 0.1
done
if [ "$ready" != true ]; then
  echo "with-keyring.sh: the Secret Service did not come up; keyring tests will fail" >&2
fi

status=0
"$@" || status=$?
exit "$status"
