#!/bin/sh
# Pictures of Quillon's window under a virtual X display: before the run, during a
# download and after the run, each of the whole screen as X shows it.
# Usage: tools/screenshots/quillon-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target quillondemo
xvfb-run -a -s "-screen 0 800x600x24" "$build/bin/quillondemo" "$out"
echo "$out/quillon-welcome.png $out/quillon-running.png $out/quillon-finished.png"
# The same update into a program folder on a disk of 2 MB, where the right to mount
# one is given: the map does not fit.
disk=$(mktemp -d)
if mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
  xvfb-run -a -s "-screen 0 800x600x24" "$build/bin/quillondemo" "$out" "$disk" || true
  umount "$disk"
  echo "$out/quillon-disk-full.png"
fi
rmdir "$disk"
