#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarnwick need.
# Idempotent: installs only what is missing and refreshes the package lists only then.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  qtkeychain-qt6-dev libxcb1-dev libxcb-xinput-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  dbus dbus-x11 gnome-keyring
  procps clang-format
  openssh-client openssh-server
  xvfb xauth openbox x11-utils xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
