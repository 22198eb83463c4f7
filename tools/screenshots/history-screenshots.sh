#!/bin/sh
# Pictures of the route-deviation view "偏离监控" and of the track list under a
# virtual X display, against the monitoring-server simulator. Orvek logs in from
# the command line; the user clicks "查看" and chooses "偏离监控" with the
# keys; the screen is saved once the first poll has filled the list.
# Usage: tools/screenshots/history-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

start_sim --fleet 40
copy_orvek
printf '[HTTP_URL]\r\nHttp_Url=http://127.0.0.1:%s/deviation\r\n' "$http_port" >>"$app/config.dat"
: >"$app/mapabc_60.zip"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" >"'$work/orvek.log'" 2>&1 &
  pid=$!
  sleep 6
  # A click on "查看", then "偏离监控", its fifth entry, chosen with the keys.
  xdotool search --sync --name 实时监控 windowfocus --sync mousemove 85 11 click 1
  sleep 1
  xdotool key Down Down Down Down Down Return
  sleep 6
  import -window root "'"$out/history-deviation.png"'" || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
tail -3 "$work/orvek.log"; echo "$out/history-deviation.png"

# The track list: a track of ten minutes from the simulator in a vehicle window,
# its list filled with the places the simulator's reverse geocoding gives. The
# frame test that drives it saves the main window's picture.
cmake --build "$build" --target frame_tests
ORVEK_TRACK_LIST_SHOT="$work/tracklist.bmp" QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox \
  xvfb-run -a -s "-screen 0 1600x900x24" "$build/tests/bin/frame_tests" \
  --gtest_filter=HistoryFrameTest.ATrackFromTheSimulatorIsListedInTheTrackList >"$work/tracklist.log" 2>&1 || true
convert "$work/tracklist.bmp" "$out/history-tracklist.png" && echo "$out/history-tracklist.png"
