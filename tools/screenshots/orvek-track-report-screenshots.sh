#!/bin/sh
# The track report dialog of Orvek under a virtual X display, against the
# simulator, as a user meets it: the toolbar's "轨迹报表" (shown through the copy's
# interface.xml) opens it on the user's documents folder; a company is ticked in the
# drop-down tree, a folder typed into "保存到" and "导出数据" pressed; the reports land
# there, and the dialog opened again proposes that folder.
# Usage: tools/screenshots/orvek-track-report-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim
start_sim --fleet 10
copy_orvek Map components.ini '*.so'
: >"$app/mapabc_60.zip"
iconv -f GB18030 -t UTF-8 "$app/interface.xml" |
  sed 's|<TBButton name="事务管理" show="true"/>|&<TBButton name="轨迹报表" show="true"/>|' |
  iconv -f UTF-8 -t GB18030 >"$work/interface.xml"
mv "$work/interface.xml" "$app/interface.xml"
export HOME="$work/home"
mkdir -p "$HOME" "$work/reports"
# Toolbar buttons are 42 pixels wide after a 9-pixel gripper; "轨迹报表" is the 7th.
button=$((9 + 42 * 6 + 21))
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "'"$app"'/Orvek" "admin&" --password-file "'"$work"'/password" >/dev/null 2>&1 &
  pid=$!
  sleep 5
  xdotool mousemove '$button' 48 click 1
  sleep 3
  import -window root "'"$out"'/orvek-track-report.png"
  xdotool mousemove 780 237 click 1 sleep 0.5 mousemove 695 261 click 1 sleep 0.5 mousemove 780 237 click 1
  sleep 0.5
  xdotool mousemove 760 541 click 1 key ctrl+a type --delay 30 "'"$work"'/reports"
  sleep 0.5
  import -window root "'"$out"'/orvek-track-report-typed.png"
  xdotool mousemove 855 663 click 1
  sleep 6
  xdotool mousemove '$button' 48 click 1
  sleep 2
  import -window root "'"$out"'/orvek-track-report-again.png"
  kill $pid 2>/dev/null || true
' || true
ls "$work/reports"
echo "$out/orvek-track-report.png $out/orvek-track-report-typed.png $out/orvek-track-report-again.png"
