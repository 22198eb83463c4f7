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
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

printf 'admin admin VEHICLE_MONITOR,VIEW_NEWS,AUTO_REMIND\n' >"$work/users"
start_sim --fleet 20 --users "$work/users"
copy_orvek
server_keys "MANAGER_URL_0=http://127.0.0.1:$http_port/platform/index.do"
printf '[TipsConfig]\r\nTipsUrl=%s\r\n' "http://127.0.0.1:$http_port/platform/tip.do" >>"$app/config.dat"
: >"$app/mapabc_60.zip"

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
