#!/bin/sh
# A picture of the geographic-information window "地理信息" under a virtual X
# display: the demo city drawn by the tile stand-in, with ticked areas, bus lines,
# stations and the vehicles in them painted over the page; then the same over the
# picture map in the GIS view (Tavlin).
# Usage: tools/screenshots/mapviews-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target mapviewsdemo Tavlin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp -r "$build/bin/mapabc" "$build/bin/LogConfigFile.ini" "$work/"
shoot() {
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$1" "$2" $4 &
  pid=$!
  sleep 8
  import -window root "$3" || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$build/bin/mapviewsdemo" "$work" "$1" ${2:-}
}
shoot "$out/mapviews-geoinfo.png"
shoot "$out/mapviews-gisview.png" gis
echo "$out/mapviews-geoinfo.png $out/mapviews-gisview.png"
