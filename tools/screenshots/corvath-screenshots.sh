#!/bin/sh
# Pictures of Corvath's window under a virtual X display: tick boxes set after the
# login, a download waiting to retry, and the finished run, each of the whole screen
# as X shows it. Usage: tools/screenshots/corvath-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target corvathdemo
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/corvathdemo" "$out"
echo "$out/corvath-ticked.png $out/corvath-running.png $out/corvath-finished.png"
# The same backup onto a disk of 300 KB, where the right to mount one is given.
disk=$(mktemp -d)
if mount -t tmpfs -o size=300k tmpfs "$disk" 2>/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/corvathdemo" "$out" "$disk" || true
  umount "$disk"
  echo "$out/corvath-disk-full.png"
fi
rmdir "$disk"
