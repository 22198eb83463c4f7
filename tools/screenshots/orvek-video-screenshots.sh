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
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Orvek MonitorSim VideoSim NetVideo orvek_icons

work=$(mktemp -d)
sim_pid=
video_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$video_pid" ] && kill "$video_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

first_line() {  # file pattern: the port the server printed
  for _ in $(seq 1 50); do
    p=$(sed -n "s/^$2 on 127\.0\.0\.1:\([0-9]*\),.*/\1/p" "$1")
    [ -n "$p" ] && { echo "$p"; return; }
    sleep 0.1
  done
}
"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet 20 </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
"$build/bin/VideoSim" --port 0 --devices 20 --first-id 10000001 --quota-user admin --quota 5400 </dev/null >"$work/video.out" 2>&1 &
video_pid=$!
port=$(first_line "$work/sim.out" "monitoring server")
video_port=$(first_line "$work/video.out" "video server")
[ -n "$port" ] && [ -n "$video_port" ] || { echo "a stand-in did not start"; cat "$work"/*.out; exit 1; }

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin"/*.so "$build/bin/components.ini" "$build/bin/LogConfigFile.ini" \
      "$build/bin/resources" "$build/bin/LoginImages" "$build/bin/res" "$build/bin/toolbar" \
      "$build/bin/interface.xml" "$build/bin/version_config.xml" "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r\nVideoIP_0=127.0.0.1\r\nVideoPort_0=$video_port\r\nVideoSerUrl_0=http:\/\/127.0.0.1\/video\r/" \
    "$app/config.dat"
: >"$app/mapabc_60.zip"
(umask 077; printf 'admin\n' >"$work/password")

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
