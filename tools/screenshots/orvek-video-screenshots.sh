#!/bin/sh
# Pictures of Orvek's 3G video page under a virtual X display, against the
# monitoring-server and video-server stand-ins, as a user gets there: the toolbar's
# "运营状况", a right click on a vehicle's row, and four of its channels chosen
# from that menu one after the other; the screen is saved once they play. Orvek
# runs from a copy of its program folder, so the build's own settings stay as
# they are.
# Usage: tools/screenshots/orvek-video-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim VideoSim NetVideo orvek_icons

start_sim --fleet 20
run_stand_in video VideoSim --port 0 --devices 20 --first-id 10000001 --quota-user admin --quota 5400
video_port=$(port_of video "video server")
[ -n "$video_port" ] || { echo "the video stand-in did not start"; cat "$work/video.out"; exit 1; }
copy_orvek '*.so' components.ini
server_keys "VideoIP_0=127.0.0.1" "VideoPort_0=$video_port" "VideoSerUrl_0=http://127.0.0.1/video"
: >"$app/mapabc_60.zip"

# Toolbar button 3 is "运营状况"; ROW_X/ROW_Y a row of its grid; the channel items
# are the first entries of the row's menu, MENU_STEP pixels apart.
ROW_X=${ROW_X:-300}
ROW_Y=${ROW_Y:-240}
MENU_STEP=${MENU_STEP:-22}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 5
  xdotool mousemove 135 48 click 1
  sleep 4
  for item in 1 2 3 4; do
    xdotool mousemove '"$ROW_X"' '"$ROW_Y"' click 1
    sleep 0.5
    xdotool mousemove '"$ROW_X"' '"$ROW_Y"' click 3
    sleep 1
    [ "$item" = 1 ] && import -window root '"'$out/orvek-video-menu.png'"' || true
    xdotool mousemove $(('"$ROW_X"' + 30)) $(('"$ROW_Y"' + '"$MENU_STEP"' * item - 8)) click 1
    sleep 1.5
  done
  sleep 3
  import -window root '"'$out/orvek-video.png'"' || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-video-menu.png $out/orvek-video.png"
