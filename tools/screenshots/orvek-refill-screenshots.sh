#!/bin/sh
# Pictures of the lists that rebuild and reorder themselves under a virtual X
# display, against the monitoring-server simulator with FLEET (3000) vehicles: the
# user opens "超速监控" from the 查看 menu (picture 1), waits past its refresh
# period of 10 s for the timed rebuild (picture 2), then presses the toolbar's
# "运营状况", whose rows the door alarms order open doors first (picture 3).
# Usage: tools/screenshots/orvek-refill-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons orvek_sounds

start_sim --fleet "${FLEET:-3000}"
copy_orvek sound
: >"$app/mapabc_60.zip"

xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 8
  # "超速监控" is the fourth item of the view menu.
  xdotool key alt+v
  sleep 1
  xdotool mousemove 113 99 click 1
  sleep 3
  import -window root '"'$out'"'/orvek-refill-overspeed-opened.png || true
  sleep 11
  import -window root '"'$out'"'/orvek-refill-overspeed-rebuilt.png || true
  # Toolbar button 3: 42 pixels a button after a 9-pixel gripper, below the menu bar.
  xdotool mousemove $((9 + 42 * 2 + 21)) 48 click 1
  sleep 4
  import -window root '"'$out'"'/orvek-refill-state-list.png || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "pictures in $out"
