#!/bin/sh
# A picture of the picture-map control TavlinVer2 under a virtual X display: the
# demo city's tiles from the stand-in tile host, the host's overlay layer (a track
# and five vehicles), a line and a measurement drawn with the geo tools, and the
# open tool bar of nine tools.
# Usage: tools/screenshots/tavlin-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target TavlinDemo
xvfb-run -a -s "-screen 0 1240x840x24" "$build/bin/TavlinDemo" --shot "$out/tavlin.png"
# The control's property frame over the map.
xvfb-run -a -s "-screen 0 1240x840x24" "$build/bin/TavlinDemo" --pages "$out/tavlin-pages.png"
echo "$out/tavlin.png $out/tavlin-pages.png"
