#!/bin/sh
# Pictures of Orvek's messages under a virtual X display, against the
# monitoring-server simulator, as a user sends one: the menu "调度", "发送短信",
# every vehicle ticked in the dialog's tree, a preset chosen, "是否应答"
# ticked, "发送消息" pressed, then "已发消息"; the screen is saved once the
# statuses are in and again once the drivers' answers have come. Orvek runs from a
# copy of its program folder, so the build's own settings stay as they are.
# Usage: tools/screenshots/messages-screenshots.sh [build folder] [output folder]
# The places clicked are given in screen pixels (a 1600x900 screen) and can be
# moved with the variables below.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

start_sim --fleet 40
copy_orvek
: >"$app/mapabc_60.zip"

MENU=${MENU:-"247 11"}          # the menu bar's "调度"
ITEM=${ITEM:-"262 33"}          # its first entry, "发送短信"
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
