#!/bin/sh
# Orvek's "RENT" edition under a virtual X display, against the simulator: the
# toolbar's "运营状况", then "修理" chosen in its 运营状态 box by click and key and
# "刷新" pressed; the list and its counters photographed at once and 25 s later,
# when the simulator's business records have sent more vehicles to repair.
# Usage: tools/screenshots/orvek-rent-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim
start_sim --fleet 40
copy_orvek Map components.ini '*.so'
: >"$app/mapabc_60.zip"
sed -i "s/^FUNCTION_TYPE=.*/FUNCTION_TYPE=RENT\r/" "$app/config.dat"
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "'"$app"'/Orvek" "admin&" --password-file "'"$work"'/password" >/dev/null 2>&1 &
  pid=$!
  sleep 5
  # Toolbar buttons are 42 pixels wide after a 9-pixel gripper; "运营状况" is the 3rd.
  xdotool mousemove $((9 + 42 * 2 + 21)) 48 click 1
  sleep 8
  xdotool mousemove 808 140 click 1 sleep 0.5 key End Return sleep 0.5 mousemove 892 138 click 1
  sleep 1
  import -window root "'"$out"'/orvek-rent-repair.png"
  sleep 25
  import -window root "'"$out"'/orvek-rent-repair-later.png"
  kill $pid 2>/dev/null || true
' || true
echo "$out/orvek-rent-repair.png $out/orvek-rent-repair-later.png"
