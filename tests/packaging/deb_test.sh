#!/usr/bin/env bash
# The Debian package as a user meets it. cpack makes the .deb and the .tar.gz from
# build folder $1; their contents, the menu entry, the metainfo and lintian's verdict
# are checked; then the .deb is installed on this machine (as root, or through sudo
# without a password) and, on a private Xvfb with real X input:
#   - `glintwork`, started from an unrelated folder, draws its picture;
#   - F12 saves glintwork-0001.png in ~/.local/share/glintwork, as the README says;
#   - the user's copy of the pixel shader, changed, is drawn after F5;
#   - where F12 cannot write (the installed folder, for a user without a home; a
#     full disk) its box names the file and the reason, and nothing is overwritten;
# and `apt-get remove` leaves none of the package's files behind. Pictures and logs
# are kept in the artifact folder ($2).
# Usage: deb_test.sh <build folder> <artifact folder>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/lib/xserver.sh
source "$top/scripts/lib/xserver.sh"
# shellcheck source=../../scripts/lib/demo.sh
source "$top/scripts/lib/demo.sh"
# shellcheck source=../../scripts/lib/image.sh
source "$top/scripts/lib/image.sh"
# shellcheck source=../e2e/checks.sh
source "$top/tests/e2e/checks.sh"
build=$(cd "$1" && pwd)
artifacts=$2
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
rm -rf "${artifacts:?}"/*

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "deb test: installing a package needs root or sudo without a password; skipped"
    exit 77
  fi
fi
for tool in cpack dpkg-deb apt-get lintian desktop-file-validate appstreamcli setpriv; do
  command -v "$tool" >/dev/null || { echo "deb test: $tool is missing (scripts/setup-deps installs it)" >&2; exit 1; }
done

# apt-get as root; it waits for a lock another apt or dpkg holds.
apt_get() { DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

# --- The packages ------------------------------------------------------------------
(cd "$build" && cpack -G "DEB;TGZ" >"$artifacts/cpack.log" 2>&1) || { cat "$artifacts/cpack.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(ls "$build"/packages/glintwork_"${version}"_*.deb)
tgz=$(ls "$build"/packages/glintwork-"${version}"-Linux.tar.gz)
echo "packages: $deb $tgz"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's#^\./#/#' >"$artifacts/deb-contents.txt"
dpkg-deb -I "$deb" >"$artifacts/deb-control.txt"
tar -tzf "$tgz" >"$artifacts/tgz-contents.txt"

has() { grep -qx "$2" "$1"; }
for path in /usr/bin/glintwork /usr/bin/plyinfo /usr/lib/glintwork/glintwork \
  /usr/lib/glintwork/hlsl/blinnphong.vsh /usr/lib/glintwork/hlsl/blinnphong.psh \
  /usr/share/applications/glintwork.desktop /usr/share/metainfo/io.github.glintwork.glintwork.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/glintwork.svg /usr/share/icons/hicolor/48x48/apps/glintwork.png \
  /usr/share/man/man1/glintwork.1.gz /usr/share/man/man1/plyinfo.1.gz \
  /usr/share/doc/glintwork/copyright /usr/share/doc/glintwork/changelog.gz; do
  check "the .deb holds $path" has "$artifacts/deb-contents.txt" "$path"
done
check "the .deb holds the 8 meshes in /usr/lib/glintwork/data" \
  test "$(grep -c '^/usr/lib/glintwork/data/.*\.ply$' "$artifacts/deb-contents.txt")" -eq 8
check "the .deb's version is the project's ($version)" grep -q "^ Version: $version\$" "$artifacts/deb-control.txt"
check "its Depends come from dpkg-shlibdeps (libc6, libsdl2) and name the fonts" \
  grep -Eq '^ Depends: .*fonts-wine \| fonts-dejavu-core.*libc6 .*libsdl2-2\.0-0|^ Depends: .*libc6 .*libsdl2-2\.0-0.*fonts-wine \| fonts-dejavu-core' \
  "$artifacts/deb-control.txt"
check "the .tar.gz holds the same tree under glintwork-$version-Linux/" \
  test "$(grep -c "^glintwork-$version-Linux/lib/glintwork/data/.*\.ply\$" "$artifacts/tgz-contents.txt")" -eq 8 -a \
  "$(grep -cx "glintwork-$version-Linux/bin/glintwork" "$artifacts/tgz-contents.txt")" -eq 1

check "desktop-file-validate accepts glintwork.desktop" desktop-file-validate "$top/packaging/linux/glintwork.desktop"
metainfo=$build/packaging/generated/io.github.glintwork.glintwork.metainfo.xml
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "the metainfo names a screenshot" grep -q '<screenshot type="default">' "$metainfo"
# Warnings and errors fail; what remains is overridden in the package with its reason
# (packaging/linux/lintian-overrides).
lintian_status=0
lintian --fail-on error,warning --info "$deb" >"$artifacts/lintian.txt" 2>&1 || lintian_status=$?
sed 's/^/  lintian: /' "$artifacts/lintian.txt"
check "lintian reports no error or warning" test "$lintian_status" -eq 0

# --- Installed -----------------------------------------------------------------------
run=$(mktemp -d -t glintwork-deb.XXXXXX)
chmod 755 "$run"
DEMO_PID=
cleanup() {
  [ -z "$DEMO_PID" ] || kill "$DEMO_PID" 2>/dev/null || true
  if mountpoint -q "$run/full" 2>/dev/null; then "${as_root[@]}" umount "$run/full" || true; fi
  if dpkg-query -W -f='${Status}' glintwork 2>/dev/null | grep -q 'install ok installed'; then
    apt_get remove glintwork >/dev/null 2>&1 || true
  fi
  xsession_stop
  rm -rf "$run"
}
trap cleanup EXIT
# A copy left by an earlier run that stopped half way goes first.
if dpkg-query -W -f='${Status}' glintwork 2>/dev/null | grep -q 'install ok installed'; then
  apt_get remove glintwork >/dev/null
fi
apt_get install --no-install-recommends "$deb" \
  >"$artifacts/apt-install.log" 2>&1 || { cat "$artifacts/apt-install.log" >&2; echo "FAILED: apt-get install"; exit 1; }
check "glintwork is on PATH" test "$(command -v glintwork)" = /usr/bin/glintwork
check "plyinfo is on PATH and reads an installed mesh" plyinfo /usr/lib/glintwork/data/bun_zipper.ply
check "man finds both manual pages" man -w glintwork plyinfo

export HOME=$run/home
unset XDG_DATA_HOME
mkdir -p "$HOME" "$run/elsewhere"
work=$HOME/.local/share/glintwork
xsession_start
cd "$run/elsewhere"
DEMO_COMMAND=(glintwork)
log=$artifacts/glintwork.log
step demo_launch "$log"
step demo_wait_drawn 0 "" 3
main=$DEMO_MAIN
shot() {  # shot <name>: the main window's client area
  local X Y WIDTH HEIGHT WINDOW SCREEN
  xsession_geometry "$main" || return 1
  xsession_screenshot "$artifacts/$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
  echo "$artifacts/$1.png"
}
step xsession_focus "$main"
start=$(shot start)
check "the installed program draws the mesh black on white" between "$(image_dark_fraction "$start")" 0.02 0.5
check "the working folder holds copies of the shaders" \
  cmp -s "$work/hlsl/blinnphong.psh" /usr/lib/glintwork/hlsl/blinnphong.psh
check "its data/ is the installed meshes" test "$(readlink "$work/data")" = /usr/lib/glintwork/data

step demo_key F12
check "F12 saves ~/.local/share/glintwork/glintwork-0001.png, a 640 x 480 PNG" \
  test "$(identify -format '%m %wx%h' "$work/glintwork-0001.png" 2>/dev/null)" = "PNG 640x480"
check "nothing is written in the folder it was started from" test -z "$(ls -A "$run/elsewhere")"

cat >"$work/hlsl/blinnphong.psh" <<'EOF'
// Every pixel of the mesh green, for the package test.
float4 Main(float3 Normal : TEXCOORD0) : COLOR
{
    return float4(0.0, 1.0, 0.0, 1.0) + 0.0 * Normal.xyzz;
}
EOF
step demo_key F5
green=$(shot after-F5)
check "after F5 the mesh is drawn with the edited shader (green)" \
  greater "$(convert "$green" -format '%[fx:mean.g - mean.r]' info:)" 0.02
check "the installed files are as the package made them" "${as_root[@]}" dpkg --verify glintwork
demo_close "$main"
demo_wait_exit
check "closed, it exits with 0" test "$DEMO_STATUS" -eq 0
DEMO_PID=

# A mesh named on the command line is found from the folder glintwork started in.
# A shader copy the user deleted comes back from the installed one.
cp /usr/lib/glintwork/data/dragon_vrip_res3.ply "$run/elsewhere/my torus.ply"
rm "$work/hlsl/blinnphong.psh"
step demo_launch "$artifacts/own-mesh.log" "" "my torus.ply"
check "a deleted shader copy is copied again" cmp -s "$work/hlsl/blinnphong.psh" /usr/lib/glintwork/hlsl/blinnphong.psh
# A file it cannot open shows a box before the first frame.
deadline=$((SECONDS + 60))
until [ $SECONDS -ge $deadline ] || grep -q -e '^trace: d3d9: Present: ' -e '^trace: user32: MessageBoxW:' \
  "$artifacts/own-mesh.log"; do sleep 0.1; done
check "a relative mesh name opens the file from the starting folder (no box)" \
  test "$(grep -c '^trace: user32: MessageBoxW:' "$artifacts/own-mesh.log")" -eq 0
if demo_wait_drawn 0 "" 3; then
  main=$DEMO_MAIN
  step xsession_focus "$main"
  own=$(shot own-mesh)
  check "... and draws it instead of the first catalogue mesh" greater "$(image_difference "$start" "$own")" 1000
fi
kill "$DEMO_PID" 2>/dev/null || true
wait "$DEMO_PID" 2>/dev/null || true
DEMO_PID=
rm "$run/elsewhere/my torus.ply"

# F12 where it cannot write: the box says where and why; no file is overwritten.
# The box's text is on standard error too, under its title.
box_says() { grep -A1 -x 'Picture not saved:' "$1" | grep -q -- "$2"; }
# refused <description> <log> <pattern of the message>
refused() {
  step demo_wait_drawn 0 "" 3
  step xsession_focus "$DEMO_MAIN"
  xdotool key F12
  local deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ] && ! grep -q '^trace: user32: MessageBoxW:' "$2"; do sleep 0.1; done
  check "$1: one box" test "$(grep -c '^trace: user32: MessageBoxW:' "$2")" -eq 1
  check "$1: titled \"Picture not saved\", it names the file and the reason" \
    box_says "$2" "$3"
  kill "$DEMO_PID" 2>/dev/null || true
  wait "$DEMO_PID" 2>/dev/null || true
  DEMO_PID=
}
# A user without a home of their own runs it in the installed folder.
DEMO_COMMAND=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent glintwork)
step demo_launch "$artifacts/nobody.log"
refused "read-only folder" "$artifacts/nobody.log" \
  '^/usr/lib/glintwork/glintwork-0001.png could not be written: the folder is read-only or not yours (0x80070005)$'
check "the read-only folder has no picture" test ! -e /usr/lib/glintwork/glintwork-0001.png

# A full disk: a small file system filled after the launcher has prepared it.
mkdir -p "$run/full"
if "${as_root[@]}" mount -t tmpfs -o size=256k,mode=0777 glintwork-full "$run/full" 2>/dev/null; then
  DEMO_COMMAND=(env XDG_DATA_HOME="$run/full" glintwork)
  step demo_launch "$artifacts/full.log"
  echo "an earlier picture" >"$run/full/glintwork/glintwork-0001.png"
  dd if=/dev/zero of="$run/full/filler" bs=4k 2>/dev/null || true
  refused "full disk" "$artifacts/full.log" \
    "^$run/full/glintwork/glintwork-0002.png could not be written: the disk is full (0x80070070)\$"
  check "full disk: the earlier glintwork-0001.png is untouched" \
    test "$(cat "$run/full/glintwork/glintwork-0001.png")" = "an earlier picture"
  check "full disk: no glintwork-0002.png is left" test ! -e "$run/full/glintwork/glintwork-0002.png"
  "${as_root[@]}" umount "$run/full"
else
  echo "skipped: the full-disk case (this machine does not let the test mount a small file system)"
fi
xsession_stop

# --- Removed -------------------------------------------------------------------------
cd "$run"
apt_get remove glintwork >"$artifacts/apt-remove.log" 2>&1 ||
  { cat "$artifacts/apt-remove.log" >&2; echo "FAILED: apt-get remove"; exit 1; }
left=()
while read -r path; do
  [ -z "$path" ] || [ -d "$path" ] || [ ! -e "$path" ] || left+=("$path")
done <"$artifacts/deb-contents.txt"
for folder in /usr/lib/glintwork /usr/share/doc/glintwork; do [ ! -e "$folder" ] || left+=("$folder"); done
check "apt-get remove leaves none of its files or folders in the system: ${left[*]:-}" test ${#left[@]} -eq 0
check "the package is gone" test -z "$(dpkg-query -W -f='${Status}' glintwork 2>/dev/null | grep -v 'not-installed')"
check "the user's working folder stays theirs" test -f "$work/glintwork-0001.png"
checks_summary "$log"
