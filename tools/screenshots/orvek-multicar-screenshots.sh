#!/bin/sh
# Pictures of Orvek's "多车监控" window and of the platform's business page
# "事务管理" under a virtual X display, against the monitoring-server stand-in
# (its fleet and its platform pages) and the tile stand-in, as a user gets there:
# the toolbar's first button, then its sixth. Orvek runs from a copy of its
# program folder.
# With BIGSCREEN=1 the window runs over the picture map (ServerFlag "1", its tiles
# from the tile stand-in) with a BigScreenUrl: the first picture shows the window
# with the fleet over the tiles, a third one the big-screen presentation "大屏演示"
# chosen from the menu "查看" by keys (Alt+V, the last entry), with the filter strip
# across the top, the picture panel at the bottom left and the big-screen page on
# the right. With BIGSCREEN=web the window runs over the web map (ServerFlag "0")
# with the same BigScreenUrl: the big-screen picture shows the page's map at the
# overview of the port with the big-screen page on the right, then stepped out by
# the wheel to the city, where the fleet runs.
# Usage: tools/screenshots/orvek-multicar-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim TileServer orvek_icons mapabc_package

BIGSCREEN=${BIGSCREEN:-0}
SUFFIX=
case $BIGSCREEN in
  1) SUFFIX=-bigscreen; SERVER_FLAG=1 ;;
  web) SUFFIX=-bigscreen-web; SERVER_FLAG=0 ;;
esac
export SUFFIX BIGSCREEN

start_map_stand_ins "${FLEET:-300}"
if [ "$BIGSCREEN" != 0 ]; then
  printf '[ServerType]\r\nServerFlag=%s\r\nBigScreenUrl=http://127.0.0.1:%s/platform/bigscreen.html\r\n[Proxy]\r\nIP=127.0.0.1\r\nPORT=%s\r\n' \
    "$SERVER_FLAG" "$http_port" "$tile_port" >>"$app/config.dat"
fi

# Toolbar buttons: the first is "多车监控", the sixth "事务管理".
BUTTON1_X=${BUTTON1_X:-31}
BUTTON6_X=${BUTTON6_X:-240}
WHEEL_OUT=${WHEEL_OUT:-5}
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" &
  pid=$!
  sleep 6
  xdotool mousemove '"$BUTTON1_X"' 48 click 1
  sleep 8
  if [ "$BIGSCREEN" = 1 ]; then
    # The picture map starts over the port: the wheel steps it out to the city.
    xdotool mousemove 600 450
    for _ in 1 2 3; do xdotool click '"$WHEEL_OUT"'; sleep 0.5; done
    sleep 4
  fi
  import -window root '"'$out/orvek-multicar$SUFFIX.png'"' || true
  if [ "$BIGSCREEN" != 0 ]; then
    xdotool key alt+v
    sleep 1
    xdotool key Up Return
    sleep 3
    if [ "$BIGSCREEN" = web ]; then
      import -window root '"'$out/orvek-big-screen-web-overview.png'"' || true
    fi
    # The wheel steps the map out from the port to the city, where the fleet runs
    # (over the map, below the filter strip).
    xdotool mousemove 600 450
    for _ in 1 2 3; do xdotool click '"$WHEEL_OUT"'; sleep 0.5; done
    sleep 4
    import -window root '"'$out/orvek-big-screen'"'${SUFFIX#-bigscreen}'"'.png'"' || true
    xdotool key Escape
    sleep 2
  fi
  xdotool mousemove '"$BUTTON6_X"' 48 click 1
  sleep 5
  import -window root '"'$out/orvek-business-page.png'"' || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' shoot "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-multicar$SUFFIX.png $out/orvek-business-page.png"
case $BIGSCREEN in
  1) echo "$out/orvek-big-screen.png" ;;
  web) echo "$out/orvek-big-screen-web-overview.png $out/orvek-big-screen-web.png" ;;
esac
