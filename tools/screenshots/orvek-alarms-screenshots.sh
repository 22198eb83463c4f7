#!/bin/sh
# Pictures of Orvek's alarm bar under a virtual X display, against the
# monitoring-server simulator with its clock in the night window: the alarm
# pages after ALARM_SECONDS (45), the user clicking the bar's tabs one after
# another (over-speed, idle, anti-theft, illegal driving, fatigue, time/area),
# sorting the over-speed page by plate and moving its selection,
# the over-speed monitoring window with a plate looked up (by click and by key)
# and its "当日超速" button, and the unauthorised-vehicle window.
# Usage: tools/screenshots/orvek-alarms-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons orvek_sounds

start_sim --fleet 60 --events 6 --clock 02:58:00
copy_orvek sound
: >"$app/mapabc_60.zip"

# The alarm bar is docked at the bottom; the user drags its top edge (EDGE_Y) up
# to BAR_TOP to see more rows. Its tabs then sit along its bottom edge, left to
# right: TAB_Y is their height on the 1600x900 screen, TAB_X the middle of each.
edge_y=${EDGE_Y:-767}
bar_top=${BAR_TOP:-430}
tab_y=${TAB_Y:-862}
tab_x=${TAB_X:-"44 132 225 313 407 516"}
seconds=${ALARM_SECONDS:-45}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep '"$seconds"'
  xdotool mousemove 800 '"$edge_y"' mousedown 1 mousemove 800 600 mousemove 800 '"$bar_top"' mouseup 1
  sleep 1
  i=0
  for x in '"$tab_x"'; do
    i=$((i + 1))
    xdotool mousemove $x '"$tab_y"' click 1
    sleep 1
    import -window root '"'$out'"'/orvek-alarms-$i.png || true
  done
  # Back on the over-speed page, the user sorts it by plate (its title "车辆牌号"),
  # clicks the third row and moves down one with the arrow key.
  xdotool mousemove '"${tab_x%% *}"' '"$tab_y"' click 1
  sleep 1
  xdotool mousemove 209 469 click 1
  sleep 1
  import -window root '"'$out'"'/orvek-alarms-sorted.png || true
  xdotool mousemove 330 544 click 1
  sleep 0.5
  xdotool key Down
  sleep 1
  import -window root '"'$out'"'/orvek-alarms-selected.png || true
  # The view menu commands "超速监控" and "未授权车辆" (查看, fourth and sixth items).
  xdotool key alt+v
  sleep 1
  xdotool mousemove 113 99 click 1
  sleep 4
  import -window root '"'$out'"'/orvek-overspeed-view.png || true
  # In that window the user looks a plate up: typed into "车牌号", then "查询"
  # clicked; another plate, reached from the box by Tab and the space key; then
  # "当日超速", which opens the business page "事务管理" at its over-speed list.
  xdotool mousemove 1154 141 click 1 type 10047
  xdotool mousemove 1229 141 click 1
  sleep 1
  import -window root '"'$out'"'/orvek-overspeed-query.png || true
  xdotool mousemove 1154 141 click --repeat 3 1 type 10055
  xdotool key Tab space
  sleep 1
  import -window root '"'$out'"'/orvek-overspeed-query-key.png || true
  xdotool mousemove 1295 141 click 1
  sleep 1
  import -window root '"'$out'"'/orvek-overspeed-today.png || true
  xdotool key alt+v
  sleep 1
  xdotool mousemove 119 143 click 1
  sleep 3
  import -window root '"'$out'"'/orvek-outlet-view.png || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "pictures in $out"
