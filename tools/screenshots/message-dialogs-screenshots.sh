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
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

# The reminder: shown 8 s, the first 12 s after the login; a driver writes every 2 s.
printf 'admin admin VEHICLE_MONITOR,SEND_MESSAGE,COST_CALL_8#12\n' >"$work/users"
start_sim --fleet 40 --driver-messages 2000 --users "$work/users"
copy_orvek
server_keys "COST_CALL_URL_0=http://127.0.0.1:$http_port/platform/cost.do"
: >"$app/mapabc_60.zip"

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
