#!/usr/bin/env bash
# Builds this folder's project (the PLY reader and mesh import tests with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the tests.
# Usage: run-tests.sh <build folder> 64|32 [<64-bit normals_dump> <catalogue folder>]
#   64: for the host, with LeakSanitizer.
#   32: built with -m32 and run by the kernel itself, or under qemu-i386 where
#       the kernel runs no 32-bit programs (scripts/lib/i386.sh); LeakSanitizer
#       cannot work under the emulator, so there leaks are the 64-bit run's to
#       find. Given the 64-bit normals_dump and the
#       catalogue folder, it also checks that the 32-bit build computes the
#       catalogue's normals bit for bit as the 64-bit build does.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/i386.sh
source "$here/../../scripts/lib/i386.sh"
build=${1:?usage: run-tests.sh <build folder> 64|32 [<normals_dump> <catalogue folder>]}
bits=${2:?usage: run-tests.sh <build folder> 64|32 [<normals_dump> <catalogue folder>]}
reference=${3:-}
catalogue=${4:-}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

fail() {
  echo "sanitized tests: $*" >&2
  exit 1
}
case $bits in
  64) flags="" runner=() leaks=1 ;;
  32)
    i386_runner || fail "no way to run 32-bit programs here"
    # The tests pass doubles around too: with x87 code a signalling NaN would be
    # quieted in the test itself, so they use SSE2 as the libraries do.
    flags="-m32 -msse2 -mfpmath=sse" runner=("${i386_run[@]}") leaks=1
    if [ ${#runner[@]} -gt 0 ]; then
      # Under the emulator the sanitizer misreads the main thread's stack and
      # cannot clear the poisoning of frames an exception leaves, so stack checks
      # are the 64-bit run's.
      flags="$flags --param=asan-stack=0" leaks=0
    fi
    echo "sanitized tests: the 32-bit programs run $i386_how" ;;
  *) fail "the word size is 64 or 32, not '$bits'" ;;
esac

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS="$flags" -DGLINTWORK_WERROR="$werror" >/dev/null
cmake --build "$build"
build=$(cd "$build" && pwd)

# Requests above 1 GB fail as they would in a process capped at 1 GB (what the
# reader's allocation tests need; an address-space limit would stop the sanitizer).
# The sanitizers write to files, so that the warning of each such refusal does not
# become part of the messages the tests compare; their reports are shown below.
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=$leaks:allocator_may_return_null=1:max_allocation_size_mb=1024:log_path=$logs/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
failed=0
for test in ply_tests mesh_tests; do
  echo "=== $test ($bits-bit)"
  if ! (cd "$build" && "${runner[@]}" "$build/$test" --gtest_color=no); then
    echo "FAILED: $test ($bits-bit)"
    failed=$((failed + 1))
  fi
done
if grep -lE 'ERROR|runtime error' "$logs"/* >/dev/null 2>&1; then
  echo "FAILED: the sanitizers reported:"
  grep -lE 'ERROR|runtime error' "$logs"/* | head -n 5 | xargs cat | head -n 80
  failed=$((failed + 1))
fi

if [ -n "$reference" ]; then
  [ -n "$catalogue" ] || fail "the catalogue folder is missing"
  shopt -s nullglob
  files=("$catalogue"/*.ply)
  [ ${#files[@]} -gt 0 ] || fail "no catalogue files in $catalogue"
  "$reference" "${files[@]}" >"$build/normals-reference.txt" || fail "the reference build did not import the catalogue"
  "${runner[@]}" "$build/normals_dump" "${files[@]}" >"$build/normals-$bits.txt" ||
    fail "the $bits-bit build did not import the catalogue"
  if cmp -s "$build/normals-reference.txt" "$build/normals-$bits.txt"; then
    echo "normals: the $bits-bit build gives the same bits for $(grep -c ' vertices' "$build/normals-$bits.txt") catalogue files"
  else
    echo "FAILED: the $bits-bit build's normals differ from the reference build's:"
    diff "$build/normals-reference.txt" "$build/normals-$bits.txt" | head -n 20 || true
    echo "($(diff "$build/normals-reference.txt" "$build/normals-$bits.txt" | grep -c '^>' || true) lines differ)"
    failed=$((failed + 1))
  fi
fi
[ "$failed" -eq 0 ]
