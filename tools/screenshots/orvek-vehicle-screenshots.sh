#!/bin/sh
# Pictures of a vehicle map window of Orvek under a virtual X display, against the
# monitoring-server stand-in (its fleet drives the demo city's roads) and the tile
# stand-in: the window of the fleet's first vehicle after 30 s of following it, then
# the window's right-click menu. The window is opened as the frame opens it for a
# plate (the load probe's list, "@1"). Orvek runs from a copy of its program folder.
# Usage: tools/screenshots/orvek-vehicle-screenshots.sh [build folder] [output folder]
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

"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet "${FLEET:-20}" </dev/null >"$work/sim.out" 2>&1 &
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
(umask 077; printf 'admin\n' >"$work/password")
# A runtime and settings folder of its own: another Orvek of this user (its
# single-instance lock, its profile) is left alone.
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
# The web engine refuses its sandbox to root.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"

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
