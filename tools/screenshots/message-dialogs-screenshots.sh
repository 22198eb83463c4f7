#!/bin/sh
# Pictures of Orvek's smaller message windows under a virtual X display, against
# the monitoring-server simulator: the cost reminder as it opens by itself
# (message-cost.png), the received list once drivers have written
# (message-received.png, menu "调度" / "收到短信记录"), and the position report's
# dialog (message-position-report.png, menu "报表" / "当前位置报表"). Orvek runs
# from a copy of its program folder with a runtime folder of its own.
# Usage: tools/screenshots/message-dialogs-screenshots.sh [build folder] [output folder]
# The places clicked are screen pixels of a 1600x900 screen; STEP=probe saves the
# open menus instead, for finding them.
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

# The reminder: shown 8 s, the first 12 s after the login; a driver writes every 2 s.
printf 'admin admin VEHICLE_MONITOR,SEND_MESSAGE,COST_CALL_8#12\n' >"$work/users"
"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet 40 --driver-messages 2000 --users "$work/users" \
  </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 1 50); do
  port=$(sed -n 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }
http_port=$(sed -n 's/.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin/LogConfigFile.ini" "$build/bin/resources" "$build/bin/LoginImages" \
      "$build/bin/res" "$build/bin/toolbar" "$build/bin/interface.xml" "$build/bin/version_config.xml" \
      "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r\nCOST_CALL_URL_0=http:\/\/127.0.0.1:$http_port\/platform\/cost.do\r/" "$app/config.dat"
: >"$app/mapabc_60.zip"
(umask 077; printf 'admin\n' >"$work/password")
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox

DISPATCH=${DISPATCH:-"247 11"}     # the menu bar's "调度"
RECEIVED=${RECEIVED:-"296 101"}    # its "收到短信记录"
REPORTS=${REPORTS:-"286 11"}       # the menu bar's "报表"
POSITION=${POSITION:-"333 33"}     # its "当前位置报表"
STEP=${STEP:-}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 22
  import -window root '"'$out/message-cost.png'"' || true
  sleep 9
  xdotool mousemove '"$DISPATCH"' click 1
  sleep 1
  if [ "'"$STEP"'" = probe ]; then
    import -window root '"'$out/message-probe-dispatch.png'"' || true
    xdotool key Escape
    sleep 0.5
    xdotool mousemove '"$REPORTS"' click 1
    sleep 1
    import -window root '"'$out/message-probe-reports.png'"' || true
  else
    xdotool mousemove '"$RECEIVED"' click 1
    sleep 2
    import -window root '"'$out/message-received.png'"' || true
    xdotool mousemove '"$REPORTS"' click 1
    sleep 1
    xdotool mousemove '"$POSITION"' click 1
    sleep 2
    import -window root '"'$out/message-position-report.png'"' || true
  fi
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/message-cost.png $out/message-received.png $out/message-position-report.png"
