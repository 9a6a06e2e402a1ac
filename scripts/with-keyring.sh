#!/usr/bin/env bash
# Inside a private session bus: starts an unlocked login keyring (the Secret
# Service), then runs the given command.
set -euo pipefail
export XDG_DATA_HOME="$(mktemp -d)"
eval "$(printf 'tarnwick-test\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
"$@"
