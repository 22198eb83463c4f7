#!/bin/sh
# Pictures of the 3G video page under a virtual X display: four channels playing
# from the video-server stand-in, then the six-window layout.
# Usage: tools/screenshots/video-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target videodemo
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/videodemo" "$out"
echo "$out/video-four.png $out/video-six.png"
