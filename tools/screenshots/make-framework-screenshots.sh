#!/bin/sh
# Pictures of the window framework under a virtual X display: the test frame's
# client area as the program captures it (toolbar, tabbed tree and alarm bars), and
# the whole screen, where the slide-up notifier shows at the bottom right.
# Usage: tools/screenshots/make-framework-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
cmake --build "$build" --target frameworkdemo
xvfb-run -a -s "-screen 0 1280x900x24" sh -c "
  '$build/bin/frameworkdemo' --capture '$out/framework-client.bmp' &
  pid=\$!
  sleep 3
  import -window root '$out/framework-screen.png' || true
  wait \$pid
"
convert "$out/framework-client.bmp" "$out/framework-client.png"
rm -f "$out/framework-client.bmp"
echo "$out/framework-client.png $out/framework-screen.png"
