#!/usr/bin/env bash
# Installs what is missing, builds the optimised program into build/release and
# starts it. Arguments are passed on to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/bootstrap.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" --target tarnwick --parallel "$(nproc)"
exec "$build/tarnwick" "$@"
