#!/bin/sh
# Pictures of the frame layer under a virtual X display: the test frame's client
# area as the program captures it, and the whole screen with the window manager's
# frame as X shows it. Usage: tools/screenshots/make-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
cmake --build "$build" --target framedemo
xvfb-run -a -s "-screen 0 1280x900x24" sh -c "
  '$build/bin/framedemo' --capture '$out/frame-client.bmp' &
  pid=\$!
  sleep 2
  import -window root '$out/frame-screen.png' || true
  wait \$pid
"
convert "$out/frame-client.bmp" "$out/frame-client.png"
rm -f "$out/frame-client.bmp"
echo "$out/frame-client.png $out/frame-screen.png"
