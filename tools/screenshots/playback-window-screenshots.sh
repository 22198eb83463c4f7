#!/bin/sh
# A picture of a replay driven as a user drives it, against the monitoring-server
# simulator and the tile stand-in, under a virtual X display: with [HistoryView]
# flag "1", a double click on a demo vehicle in the vehicle tree opens
# "轨迹回放窗口"; once today's track is in, a click on the panel's play button, and
# the picture a few steps later (playback-window.png).
# Usage: tools/screenshots/playback-window-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim TileServer orvek_icons

printf 'admin admin VEHICLE_MONITOR,HISTORY_PLAY\n' >"$work/users"
start_sim --fleet 20 --users "$work/users"
start_tiles --seconds 3600 --www "$build/bin/mapabc"
copy_orvek '*'
: >"$app/mapabc_60.zip"
config="$app/config.dat"
sed -i -e 's/^IP_0=.*/IP_0=127.0.0.1\r/' "$config"
# The picture-map control takes its tiles from the [Proxy] host.
printf '[MapSelect]\r\nTileUrl=http://127.0.0.1:%s/demo/{z}/{x}/{y}.gif\r\n[Proxy]\r\nIP=127.0.0.1\r\nPORT=%s\r\n' \
  "$tile_port" "$tile_port" >>"$config"

# shoot NAME FLAG STEPS: Orvek with [HistoryView] flag FLAG, STEPS run by xdotool.
shoot() {
  name=$1; flag=$2; steps=$3
  sed -i '/^\[HistoryView\]/,/^flag=/d' "$config"
  printf '[HistoryView]\r\nflag=%s\r\n' "$flag" >>"$config"
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$@" >"'"$work/$name.log"'" 2>&1 &
    pid=$!
    sleep 8
    xdotool search --sync --name 实时监控 windowactivate --sync windowsize --sync 1600 900 || true
    sleep 1
    '"$steps"'
    import -window root "'"$out/$name.png"'" || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' shoot "$app/Orvek" "admin&" --password-file "$work/password"
  echo "$out/$name.png"
}

# The tree's first class, its first team, its first vehicle (沪A10000).
pick="xdotool mousemove 48 133 click 1; sleep 0.5; xdotool key Right Down Right Down; sleep 1"
# Double click: "轨迹回放窗口" for the vehicle; once the track is in, the panel's play
# button, and the picture a few steps on.
shoot playback-window 1 "$pick; xdotool mousemove 108 165 click --repeat 2 --delay 80 1; sleep 8; xdotool mousemove 228 753 click 1; sleep 4"
