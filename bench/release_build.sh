# Sourced by the bench scripts. release_build DIR makes sure DIR holds a
# release build of this tree's tarnwick, configuring and building it there
# when there is none (a folder of TARNWICK_BUILD's choosing is used as it is).
release_build() {
  local build="$1" root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [[ ! -x "$build/tarnwick" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
      -DTARNWICK_BENCH=OFF >/dev/null
    cmake --build "$build" --target tarnwick >/dev/null
  fi
}
