#!/bin/sh
# Pictures of Orvek's "多车监控" window and of the platform's business page
# "事务管理" under a virtual X display, against the monitoring-server stand-in
# (its fleet and its platform pages) and the tile stand-in, as a user gets there:
# the toolbar's first button, then its sixth. Orvek runs from a copy of its
# program folder.
# With BIGSCREEN=1 the window runs over the picture map (ServerFlag "1", its tiles
# from the tile stand-in) with a BigScreenUrl: the first picture shows the window
# with the fleet over the tiles, a third one the big-screen presentation "大屏演示"
# chosen from the menu "查看" by keys (Alt+V, the last entry), with the filter strip
# across the top, the picture panel at the bottom left and the big-screen page on
# the right.
# Usage: tools/screenshots/orvek-multicar-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Orvek MonitorSim TileServer orvek_icons mapabc_package

work=$(mktemp -d)
sim_pid=
tiles_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$tiles_pid" ] && kill "$tiles_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
SUFFIX=; [ "${BIGSCREEN:-0}" = 1 ] && SUFFIX=-bigscreen
BIGSCREEN=${BIGSCREEN:-0}
export SUFFIX BIGSCREEN

"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet "${FLEET:-300}" </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
"$build/bin/TileServer" --port 0 --seconds 600 </dev/null >"$work/tiles.out" 2>&1 &
tiles_pid=$!
port= ; http_port= ; tile_port=
for _ in $(seq 1 50); do
  port=$(sed -n 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  http_port=$(sed -n 's/.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  tile_port=$(sed -n 's/^TileServer listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/tiles.out")
  [ -n "$port" ] && [ -n "$http_port" ] && [ -n "$tile_port" ] && break
  sleep 0.1
done
[ -n "$port" ] && [ -n "$tile_port" ] || { echo "a stand-in did not start"; cat "$work"/*.out; exit 1; }

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin"/*.so "$build/bin/components.ini" "$build/bin/LogConfigFile.ini" \
      "$build/bin/resources" "$build/bin/LoginImages" "$build/bin/res" "$build/bin/toolbar" "$build/bin/mapabc" \
      "$build/bin/interface.xml" "$build/bin/version_config.xml" "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r\nMANAGER_URL_0=http:\/\/127.0.0.1:$http_port\/platform\/index.do\r/" "$app/config.dat"
printf '[MapSelect]\r\nTileUrl=http://127.0.0.1:%s/demo/{z}/{x}/{y}.gif\r\n[MultiCar]\r\nsInitLog=121.4737\r\nsInitLat=31.2304\r\nsZoom=14\r\n' \
  "$tile_port" >>"$app/config.dat"
: >"$app/mapabc_60.zip"
if [ "${BIGSCREEN:-0}" = 1 ]; then
  printf '[ServerType]\r\nServerFlag=1\r\nBigScreenUrl=http://127.0.0.1:%s/platform/bigscreen.html\r\n[Proxy]\r\nIP=127.0.0.1\r\nPORT=%s\r\n' \
    "$http_port" "$tile_port" >>"$app/config.dat"
fi
(umask 077; printf 'admin\n' >"$work/password")
# A runtime and settings folder of its own: another Orvek of this user (its
# single-instance lock, its profile) is left alone.
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
# The web engine refuses its sandbox to root.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"

# Toolbar buttons: the first is "多车监控", the sixth "事务管理".
BUTTON1_X=${BUTTON1_X:-31}
BUTTON6_X=${BUTTON6_X:-240}
WHEEL_OUT=${WHEEL_OUT:-5}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 6
  xdotool mousemove '"$BUTTON1_X"' 48 click 1
  sleep 8
  if [ "$BIGSCREEN" = 1 ]; then
    # The picture map starts over the port: the wheel steps it out to the city.
    xdotool mousemove 600 450
    for _ in 1 2 3; do xdotool click '"$WHEEL_OUT"'; sleep 0.5; done
    sleep 4
  fi
  import -window root '"'$out/orvek-multicar$SUFFIX.png'"' || true
  if [ "$BIGSCREEN" = 1 ]; then
    xdotool key alt+v
    sleep 1
    xdotool key Up Return
    sleep 3
    # The wheel steps the map out from the port to the city, where the fleet runs
    # (over the map, below the filter strip).
    xdotool mousemove 600 450
    for _ in 1 2 3; do xdotool click '"$WHEEL_OUT"'; sleep 0.5; done
    sleep 4
    import -window root '"'$out/orvek-big-screen.png'"' || true
    xdotool key Escape
    sleep 2
  fi
  xdotool mousemove '"$BUTTON6_X"' 48 click 1
  sleep 5
  import -window root '"'$out/orvek-business-page.png'"' || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-multicar$SUFFIX.png $out/orvek-business-page.png"
if [ "$BIGSCREEN" = 1 ]; then echo "$out/orvek-big-screen.png"; fi
