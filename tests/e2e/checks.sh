# The end-to-end scripts' checks, sourced by each: a check counts and prints its
# result and the run goes on; a step must succeed for the checks after it to mean
# anything; checks_summary closes the run with the counts and its exit status
# (and the program's output when a check failed).
passed=0
failed=0
check() {  # check <description> <condition...>
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
# Comparisons of numbers (a decimal, possibly with an exponent, as the image
# measures print them). A value that is not a number (an empty answer, a tool's
# error text) fails the comparison and is named on standard error.
numbers() {
  local value
  for value in "$@"; do
    if ! [[ $value =~ ^-?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$ ]]; then
      echo "checks: '$value' is not a number" >&2
      return 1
    fi
  done
}
greater() { numbers "$1" "$2" && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }
less() { numbers "$1" "$2" && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 < b + 0) }'; }
between() { numbers "$1" "$2" "$3" && awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v + 0 > lo + 0 && v + 0 < hi + 0) }'; }
step() {
  "$@" || { echo "FAILED: the step '$*' did not complete"; exit 1; }
}
checks_summary() {  # checks_summary [the program's log, shown when a check failed]
  if [ "$failed" -ne 0 ] && [ -s "${1:-}" ]; then
    echo "glintwork wrote (its call trace left out):"
    grep -v '^trace: ' "$1" | sed 's/^/  | /'
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
