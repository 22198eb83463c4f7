#!/bin/sh
# Pictures of the platform's pages in Orvek under a virtual X display, against the
# monitoring-server simulator's pages: the tip dialog "提示" as the tip page asks
# to be shown after its login (pages-tip.png), then, the dialog closed by its own
# link "关闭提醒", the news page "最新消息" that opens at start (pages-news.png). Orvek runs from a
# copy of its program folder with a runtime folder of its own.
# Usage: tools/screenshots/platform-pages-screenshots.sh [build folder] [output folder]
# The link is clicked at screen pixels of a 1600x900 screen (CLOSE_LINK).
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

printf 'admin admin VEHICLE_MONITOR,VIEW_NEWS,AUTO_REMIND\n' >"$work/users"
"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet 20 --users "$work/users" </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 1 50); do
  port=$(sed -n 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }
http_port=$(sed -n 's/.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
pages="http:\/\/127.0.0.1:$http_port\/platform"

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin/LogConfigFile.ini" "$build/bin/resources" "$build/bin/LoginImages" \
      "$build/bin/res" "$build/bin/toolbar" "$build/bin/interface.xml" "$build/bin/version_config.xml" \
      "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r\nMANAGER_URL_0=$pages\/index.do\r/" "$app/config.dat"
printf '[TipsConfig]\r\nTipsUrl=%s\r\n' "http://127.0.0.1:$http_port/platform/tip.do" >>"$app/config.dat"
: >"$app/mapabc_60.zip"
(umask 077; printf 'admin\n' >"$work/password")
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox

CLOSE_LINK=${CLOSE_LINK:-"347 341"}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 16
  import -window root '"'$out/pages-tip.png'"' || true
  xdotool mousemove '"$CLOSE_LINK"' click 1
  sleep 2
  import -window root '"'$out/pages-news.png'"' || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/pages-tip.png $out/pages-news.png"
