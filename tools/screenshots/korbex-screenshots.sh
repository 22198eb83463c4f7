#!/bin/sh
# Pictures of the Korbex control in its demo host under a virtual X display: the
# generated city with a route, vehicles and a line, at two levels; the find-sign and
# sign dialogs over it, and the control's property page.
# Usage: tools/screenshots/korbex-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target korbexdemo Korbex
xvfb-run -a -s "-screen 0 1100x800x24" "$build/bin/korbexdemo" "$out"
echo "$out/korbex-city.png $out/korbex-city-out.png $out/korbex-find-sign.png $out/korbex-signs.png $out/korbex-properties.png"
