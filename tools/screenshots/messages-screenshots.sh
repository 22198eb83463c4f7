#!/bin/sh
# Pictures of Orvek's messages under a virtual X display, against the
# monitoring-server simulator, as a user sends one: the menu "调度", "发送信息",
# every vehicle ticked in the dialog's tree, a preset chosen, "是否应答"
# ticked, "发送消息" pressed, then "已发消息"; the screen is saved once the
# statuses are in and again once the drivers' answers have come. Orvek runs from a
# copy of its program folder, so the build's own settings stay as they are.
# Usage: tools/screenshots/messages-screenshots.sh [build folder] [output folder]
# The places clicked are given in screen pixels (a 1600x900 screen) and can be
# moved with the variables below.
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
: >"$app/mapabc_60.zip"
(umask 077; printf 'admin\n' >"$work/password")
# A runtime and settings folder of its own: another Orvek running on this machine
# holds the single-instance lock of the user's.
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

MENU=${MENU:-"247 11"}          # the menu bar's "调度"
ITEM=${ITEM:-"262 33"}          # its first entry, "发送信息"
GROUP=${GROUP:-"544 238"}       # the tick box of the tree's root: every vehicle
PRESET=${PRESET:-"819 445"}         # a preset of the list
REPLY=${REPLY:-"931 374"}           # "是否应答"
SEND=${SEND:-"908 654"}             # "发送消息"
SENT=${SENT:-"977 654"}             # "已发消息"
STEP=${STEP:-}                  # "probe": only the dialog, for finding the places
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 6
  xdotool mousemove '"$MENU"' click 1
  sleep 1
  xdotool mousemove '"$ITEM"' click 1
  sleep 2
  if [ "'"$STEP"'" = probe ]; then
    import -window root '"'$out/messages-probe.png'"' || true
  else
    xdotool mousemove '"$GROUP"' click 1
    sleep 0.5
    xdotool mousemove '"$PRESET"' click 1
    sleep 0.5
    xdotool mousemove '"$REPLY"' click 1
    sleep 0.5
    xdotool mousemove '"$SEND"' click 1
    sleep 2
    import -window root '"'$out/messages-sent.png'"' || true
    xdotool mousemove '"$SENT"' click 1
    sleep 6
    import -window root '"'$out/messages-answered.png'"' || true
  fi
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/messages-sent.png $out/messages-answered.png"
