#!/usr/bin/env bash
# The Windows archive as a user meets it: cpack makes the .zip in the x86_64 cross
# build of scripts/check-windows-build ($1); it unpacks into glintwork\ with
# glintwork.exe, hlsl\, data\ and README.txt, the executable imports only DLLs that
# Windows ships or the DirectX runtime installs and carries the program's icon, and,
# unpacked into a folder of its own, it runs under Wine on a private Xvfb: its two
# windows open, it draws the mesh, and closed with its close box it exits with 0.
# Wine 8's HLSL compiler cannot translate the shipped pixel shader for the old
# profiles (dot, rsqrt, pow), so the run uses the Wine-only rewrite of it that the
# program-under-Wine comparison uses (tests/wine/differential/blinnphong.psh).
# The Wine prefix is the Wine tests' ($2); pictures and logs go to $4.
# Usage: zip_wine_test.sh <x86_64 Windows build> <Wine tests build> <folder of the 8 meshes> <artifacts>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$top/scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$top/scripts/lib/demo.sh"
# shellcheck source=../../scripts/lib/image.sh
source "$top/scripts/lib/image.sh"
# shellcheck source=../../scripts/lib/windows-build.sh
source "$top/scripts/lib/windows-build.sh"
# shellcheck source=../wine/common.sh
source "$top/tests/wine/common.sh"
# shellcheck source=../e2e/checks.sh
source "$top/tests/e2e/checks.sh"
windows_build_dir=$1
wine_tests_dir=$2
data=$3
artifacts=$4
mkdir -p "$artifacts" "$wine_tests_dir"
artifacts=$(cd "$artifacts" && pwd)
rm -rf "${artifacts:?}"/*

# Up to date already when windows_build ran before this test.
windows_build "$windows_build_dir" x86_64 "$data" || { echo "FAILED: the Windows build"; exit 1; }
windows_build_dir=$(cd "$windows_build_dir" && pwd)
(cd "$windows_build_dir" && cpack >"$artifacts/cpack.log" 2>&1) || { cat "$artifacts/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build_dir/CMakeCache.txt")
zip=$windows_build_dir/packages/glintwork-$version-win64.zip
step test -f "$zip"
echo "package: $zip"
unzip -Z1 "$zip" | sort >"$artifacts/zip-contents.txt"
sed 's/^/  /' "$artifacts/zip-contents.txt"

unpacked=$artifacts/unpacked
mkdir -p "$unpacked"
step unzip -q "$zip" -d "$unpacked"
folder=$unpacked/glintwork
check "it unpacks into glintwork\\ with glintwork.exe" test -f "$folder/glintwork.exe"
check "hlsl\\ holds the two shaders" test -f "$folder/hlsl/blinnphong.vsh" -a -f "$folder/hlsl/blinnphong.psh"
check "data\\ holds the 8 meshes" test "$(find "$folder/data" -name '*.ply' | wc -l)" -eq 8
check "README.txt says where d3dx9_43.dll comes from" grep -q "d3dx9_43.dll.*DirectX End-User Runtime" \
  <(tr -d '\r' <"$folder/README.txt" | tr '\n' ' ')
check "README.txt has Windows line ends" grep -q $'\r$' "$folder/README.txt"
check "the archive holds nothing else" test "$(grep -vc -E '^glintwork/(|glintwork\.exe|README\.txt|hlsl/.*|data/.*)$' \
  "$artifacts/zip-contents.txt")" -eq 0
imports=$(x86_64-w64-mingw32-objdump -p "$folder/glintwork.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
echo "imports: $(tr '\n' ' ' <<<"$imports")"
foreign=$(grep -vxE 'kernel32\.dll|user32\.dll|comctl32\.dll|shell32\.dll|gdi32\.dll|advapi32\.dll|msvcrt\.dll|d3d9\.dll|d3dx9_43\.dll|api-ms-win-.*\.dll' <<<"$imports" || true)
check "it needs no DLL beyond Windows' own and d3dx9_43.dll (none of: ${foreign//$'\n'/ })" test -z "$foreign"
check "it carries the program's icon (icon group 1)" grep -qx '1 14 /\* RT_GROUP_ICON \*/' <(x86_64-w64-mingw32-windres -i "$folder/glintwork.exe" -O rc 2>/dev/null)

cp "$top/tests/wine/differential/blinnphong.psh" "$folder/hlsl/blinnphong.psh"
DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  wine_prefix_stop
  xsession_stop
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY
step xsession_start 1280x1024
step wine_prefix_start "$wine_tests_dir/prefix" "$artifacts/wineboot.log"
log=$artifacts/wine.log
(cd "$folder" && exec wine glintwork.exe) >"$log" 2>&1 &
DEMO_PID=$!
main=$(xsession_window "$GLINTWORK_MAIN_TITLE" "$DEMO_PID" "$log") || main=
check "the main window opens (an \"Error!\" box instead means start-up failed)" test -n "$main"
panel=$(xsession_window "$GLINTWORK_PANEL_TITLE" "$DEMO_PID" "$log") || panel=
check "the panel opens" test -n "$panel"
[ -n "$main" ] || { checks_summary "$log"; exit 1; }
# Wine tells nothing of its frames: the picture is looked at until the mesh is there.
drawn=0
for _ in $(seq 1 100); do
  xsession_geometry "$main" || return 1
  # The middle of the window, where the mesh sits, without Wine's caption.
  xsession_screenshot "$artifacts/main.png" $((X + WIDTH / 4)) $((Y + HEIGHT / 4)) $((WIDTH / 2)) $((HEIGHT / 2))
  if between "$(image_dark_fraction "$artifacts/main.png")" 0.02 0.5 && greater "$(image_mean "$artifacts/main.png")" 0.5; then
    drawn=1
    break
  fi
  sleep 0.2
done
check "it draws the mesh black on white" test "$drawn" -eq 1
# Closed with the main window's close box, as a person would (Wine keeps the panel
# active, so Alt+F4 would go to the panel, whose close box does nothing).
xsession_geometry "$main"
xdotool mousemove $((X + WIDTH - 12)) $((Y + 12)) click 1
status=0
for _ in $(seq 1 300); do kill -0 "$DEMO_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$DEMO_PID" 2>/dev/null; then
  status=timeout
else
  wait "$DEMO_PID" || status=$?
fi
DEMO_PID=
check "closed with its close box, it exits with 0 (got $status)" test "$status" = 0
checks_summary "$log"
