#!/bin/sh
# Pictures of a vehicle map window of Orvek under a virtual X display, against the
# monitoring-server stand-in (its fleet drives the demo city's roads) and the tile
# stand-in: the window of the fleet's first vehicle after 30 s of following it, then
# the window's right-click menu. The window is opened as the frame opens it for a
# plate (the load probe's list, "@1"). Orvek runs from a copy of its program folder.
# Usage: tools/screenshots/orvek-vehicle-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim TileServer orvek_icons mapabc_package

start_map_stand_ins "${FLEET:-20}"

export ORVEK_PROBE="$work/probe.txt" ORVEK_PROBE_VIEWS="@1"
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 36
  import -window root '"'$out/orvek-vehicle-window.png'"' || true
  xdotool mousemove 700 500 click 3
  sleep 2
  import -window root '"'$out/orvek-vehicle-menu.png'"' || true
  xdotool key Escape
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-vehicle-window.png $out/orvek-vehicle-menu.png"
