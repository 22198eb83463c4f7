#!/bin/sh
# Pictures of Orvek's vehicle trees under a virtual X display, against the
# monitoring-server simulator and its web services: the tree bar's "车辆分类" page
# with the online/total counts, the "状态分类" page with a vehicle found by the
# find dialog, and the "地理信息" page filled from the geographic package.
# Usage: tools/screenshots/orvek-trees-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

printf 'admin admin VEHICLE_MONITOR,HISTORY_PLAY,SEND_MESSAGE,GLOBAL_EYE,VIEW_MAP_AREA\n' >"$work/users"
start_sim --fleet 40 --users "$work/users"
copy_orvek
: >"$app/mapabc_60.zip"
server_keys "GISIONFO_URL_0=http://127.0.0.1:$http_port/gis/"
printf '[Count]\r\nsCount=1\r\n' >>"$app/config.dat"

# shoot NAME "xdotool words" SECONDS: the words run 10 s after the start.
shoot() {
  name=$1; input=$2; seconds=$3
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$@" &
    pid=$!
    sleep 10
    if [ -n "'"$input"'" ]; then xdotool '"$input"'; fi
    sleep '"$seconds"'
    import -window root '"'$out/$name.png'"' || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' shoot "$app/Orvek" "admin&" --password-file "$work/password"
}
# Places on the 1600 x 900 screen: the first class of a page, and the page tabs
# at the bar's foot.
first="${FIRST_X:-66} ${FIRST_Y:-133}"
team="${TEAM_X:-52} ${TEAM_Y:-149}"
# The classification page: the counts of every class, the first class and its
# first team opened by double clicks.
shoot orvek-trees-class "mousemove $first click --repeat 2 --delay 150 1 sleep 1 \
  mousemove $team click --repeat 2 --delay 150 1" 2
# The state page: its tab, the first class opened, its first team, its first state.
shoot orvek-trees-state "mousemove ${STATE_TAB_X:-91} ${TAB_Y:-753} click 1 sleep 1 \
  mousemove $first click --repeat 2 --delay 150 1 sleep 1 \
  mousemove $team click --repeat 2 --delay 150 1 sleep 1 \
  mousemove ${STATE_X:-70} ${STATE_Y:-165} click --repeat 2 --delay 150 1" 2
# The geographic page, filled from the simulator's geographic package.
shoot orvek-trees-geo "mousemove ${GEO_TAB_X:-148} ${TAB_Y:-753} click 1" 3
echo "screenshots in $out"
