#!/bin/sh
# Pictures of a vehicle map window in the middle of a replay under a virtual X
# display: on the web map page (speed-coloured arrows, the stop tip, the vehicle
# and its tip) and on the picture map (trail and vehicle in the control's layer).
# Usage: tools/screenshots/playback-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target playbackdemo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp -r "$build/bin/mapabc" "$build/bin/LogConfigFile.ini" "$build/bin/SpeedColorTable.xml" "$work/"
for mode in page picture; do
  flag=""
  [ "$mode" = picture ] && flag="--picture"
  xvfb-run -a -s "-screen 0 1280x860x24" "$build/bin/playbackdemo" "$work" $flag --after-steps 150 \
    --shot "$out/playback-$mode.png"
  echo "$out/playback-$mode.png"
done
