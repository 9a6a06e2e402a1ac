# Sourced by the bench scripts. started_app RUNNER BUILD prints the process
# number of the Tarnwick that RUNNER (an xvfb-run) started from BUILD: only
# this run's, as another run of the same build may be up meanwhile. It waits
# up to 10 seconds and fails when none appeared.
started_app() {
  local runner="$1" build="$2" app=""
  for _ in $(seq 50); do
    app="$(pgrep -n -P "$runner" -f "^$build/tarnwick" || true)"
    [[ -n "$app" ]] && break
    sleep 0.2
  done
  [[ -n "$app" ]] && echo "$app"
}
