#!/bin/sh
# Pictures of Orvek's context menus worked by the real pointer and keyboard under a
# virtual X display (no window manager), against the monitoring-server and tile
# stand-ins: a vehicle window's map menu after a right click (press and release) and
# the speed chart its first item shows; the classification tree's vehicle menu after
# a right click, an item under the pointer, the find dialog its "查询车辆" opens, the
# same menu from Shift+F10 at the selected vehicle, and a press-drag-release onto
# "查询车辆", which opens the dialog again (closed by its "取消" before). The vehicle window is opened as the frame opens it for a plate (the load
# probe's list, "@1").
# Usage: tools/screenshots/orvek-menus-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim TileServer orvek_icons mapabc_package

start_map_stand_ins "${FLEET:-20}"

# Places on the 1600 x 900 screen: the map, the menu's first item; the first class
# of the tree, its first team, its first vehicle, and the vehicle menu's "查询车辆".
map="${MAP_X:-700} ${MAP_Y:-500}"
map_first="${MAP_FIRST_X:-760} ${MAP_FIRST_Y:-516}"
first="${FIRST_X:-66} ${FIRST_Y:-133}"
team="${TEAM_X:-52} ${TEAM_Y:-149}"
car="${CAR_X:-96} ${CAR_Y:-165}"
find="${FIND_X:-150} ${FIND_Y:-300}"
cancel="${CANCEL_X:-916} ${CANCEL_Y:-475}"  # the find dialog's "取消"

export ORVEK_PROBE="$work/probe.txt" ORVEK_PROBE_VIEWS="@1"
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  out=$1; shift
  "$@" &
  pid=$!
  shot() { sleep "$2"; import -window root "$out/orvek-menus-$1.png" || true; }
  sleep 36
  xdotool mousemove '"$map"' click 3
  shot map 1.5
  xdotool mousemove '"$map_first"' click 1
  shot map-chosen 2
  xdotool mousemove '"$first"' click --repeat 2 --delay 150 1 sleep 1 mousemove '"$team"' click --repeat 2 --delay 150 1
  sleep 1
  xdotool mousemove '"$car"' click 3
  shot tree 1.5
  xdotool mousemove '"$find"'
  shot tree-hover 0.5
  xdotool click 1
  shot tree-chosen 1.5
  xdotool mousemove '"$cancel"' click 1 sleep 0.5 mousemove '"$car"' click 1 sleep 0.5 key shift+F10
  shot tree-keyboard 1.5
  xdotool key Escape sleep 0.5 mousemove '"$car"' mousedown 3 sleep 0.3 mousemove_relative 10 10 sleep 0.2 mousemove '"$find"' sleep 0.3
  shot tree-drag 0.2
  xdotool mouseup 3
  shot tree-drag-chosen 1.5
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$out" "$app/Orvek" "admin&" --password-file "$work/password"
ls "$out"/orvek-menus-*.png
