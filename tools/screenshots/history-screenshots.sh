#!/bin/sh
# Pictures of the route-deviation view "偏离监控" and of the track list under a
# virtual X display, against the monitoring-server simulator. Orvek logs in from
# the command line; the user clicks "查看" and chooses "偏离监控" with the
# keys; the screen is saved once the first poll has filled the list.
# Usage: tools/screenshots/history-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Orvek MonitorSim orvek_icons

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet 40 </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 1 50); do
  port=$(sed -n 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  http=$(sed -n 's/^.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin/LogConfigFile.ini" "$build/bin/resources" "$build/bin/LoginImages" \
      "$build/bin/res" "$build/bin/toolbar" "$build/bin/interface.xml" "$build/bin/version_config.xml" \
      "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r/" "$app/config.dat"
printf '[HTTP_URL]\r\nHttp_Url=http://127.0.0.1:%s/deviation\r\n' "$http" >>"$app/config.dat"
: >"$app/mapabc_60.zip"
(umask 077; printf 'admin\n' >"$work/password")
# Runtime and settings folders of its own: another Orvek on this machine holds the
# single-instance lock of the usual ones.
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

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
