# Competing load: busy processes that take the processors from the program while
# a test runs, to give it the timing of a loaded machine. Sourced by the
# end-to-end tests (GLINTWORK_TEST_LOAD=N, or their --load N).

# Starts N busy processes ($1, none for 0) that run until load_stop, and says so.
LOAD_PIDS=()
load_start() {
  local i
  [ "$1" -eq 0 ] || echo "with $1 busy processes beside the program"
  for ((i = 0; i < $1; i++)); do
    yes >/dev/null &
    LOAD_PIDS+=($!)
  done
}

load_stop() {
  local pid
  for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${LOAD_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  LOAD_PIDS=()
}
