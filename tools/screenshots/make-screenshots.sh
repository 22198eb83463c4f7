#!/bin/sh
# Pictures of the frame layer under a virtual X display: each test frame's client
# area as the program captures it, and the whole screen with the window manager's
# frame as X shows it. framedemo shows frames, MDI and docking; barsdemo the tool
# bar, status bar, tabs, slider, pickers and spin button.
# Usage: tools/screenshots/make-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
cmake --build "$build" --target framedemo barsdemo
for demo in frame bars; do
  # The screen: the demo runs until it is ended, so the picture never races its exit.
  xvfb-run -a -s "-screen 0 1280x900x24" sh -c "
    '$build/bin/${demo}demo' &
    pid=\$!
    sleep 3
    import -window root '$out/$demo-screen.png' || true
    kill \$pid
    wait \$pid || true
  "
  # The client area, as the program itself captures it before it quits.
  xvfb-run -a -s "-screen 0 1280x900x24" "$build/bin/${demo}demo" --capture "$out/$demo-client.bmp"
  convert "$out/$demo-client.bmp" "$out/$demo-client.png"
  rm -f "$out/$demo-client.bmp"
  echo "$out/$demo-client.png $out/$demo-screen.png"
done
