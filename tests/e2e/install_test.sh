#!/usr/bin/env bash
# cmake --install of build folder $1 into prefix $2 lays out a runnable program:
# glintwork with hlsl/ and data/ beside it, which starts from that folder on a
# private Xvfb, draws frames and ends with 0 when its main window is closed.
# Usage: install_test.sh <build folder> <install prefix>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$here/../../scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$here/../../scripts/lib/demo.sh"
build=$1
prefix=$2

fail() {
  echo "install test: $*" >&2
  exit 1
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
folder="$prefix/glintwork"
[ -x "$folder/glintwork" ] || fail "no executable glintwork in $folder"
for shader in blinnphong.vsh blinnphong.psh; do
  [ -f "$folder/hlsl/$shader" ] || fail "hlsl/$shader is missing"
done
meshes=$(find "$folder/data" -name '*.ply' | wc -l)
[ "$meshes" -eq 8 ] || fail "data/ holds $meshes meshes, not 8"
echo "install test: $folder holds glintwork, hlsl/ and the 8 meshes of data/"

DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  xsession_stop
}
trap cleanup EXIT
xsession_start
log=$(mktemp -t glintwork-install.XXXXXX)
cd "$folder"
demo_launch "$log" || fail "the installed program did not open its windows"
demo_wait_drawn 0 "" 3 || fail "the installed program drew no frames"
demo_close "$DEMO_MAIN" || fail "the installed program's main window could not be closed"
status=0
for _ in $(seq 1 300); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$DEMO_PID" 2>/dev/null && fail "the installed program did not end after Alt+F4"
wait "$DEMO_PID" || status=$?
DEMO_PID=
rm -f "$log"
[ "$status" -eq 0 ] || fail "the installed program exited with $status"
echo "install test: the installed program drew frames and exited with 0 when closed"
