#!/bin/sh
# Pictures of Orvek under a virtual X display, against the monitoring-server
# simulator: the login dialog as a user first sees it, the main window after a
# login from the command line, and the fleet: the user presses the toolbar's
# "运营状况" (or "监控状态", the vehicles' last status) and the screen is saved
# FLEET_SECONDS (20) later. Orvek runs from a copy
# of its program folder, so the build's own settings stay as they are.
# Usage: tools/screenshots/orvek-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons demo_map

start_sim --fleet 40
copy_orvek Map components.ini '*.so'

shoot() {  # name seconds buttons command...: buttons are the toolbar's places to press
  name=$1; seconds=$2; buttons=$3; shift 3
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$@" &
    pid=$!
    if [ -n "'"$buttons"'" ]; then
      sleep 4
      # Toolbar buttons are 42 pixels wide after a 9-pixel gripper, below the menu bar.
      for b in '"$buttons"'; do xdotool mousemove $((9 + 42 * (b - 1) + 21)) 48 click 1; sleep 1; done
    fi
    sleep '"$seconds"'
    import -window root '"'$out/$name.png'"' || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' shoot "$@"
}
# Keys and clicks of a user: xdotool words after the program has started.
shoot_input() {  # name seconds "xdotool words" command...
  name=$1; seconds=$2; input=$3; shift 3
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$@" &
    pid=$!
    sleep 4
    xdotool '"$input"'
    sleep '"$seconds"'
    import -window root '"'$out/$name.png'"' || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' shoot "$@"
}
shoot orvek-login 3 "" "$app/Orvek"
# A wrong password, and a click on "登录": the server's refusal, no main window.
shoot_input orvek-login-refused 3 "search --sync --name 登录 windowfocus --sync mousemove --window %1 ${PW_X:-182} ${PW_Y:-187} \
  click 1 type nope; xdotool search --name 登录 mousemove --window %1 ${OK_X:-72} ${OK_Y:-287} click 1" "$app/Orvek"
shoot orvek-main 6 "" "$app/Orvek" "admin&" --password-file "$work/password"
# The map package is in place, so no upgrade is offered over the lists.
: >"$app/mapabc_60.zip"
# The menu bar from the keyboard: Alt+S opens "系统", whose "退出" is enabled.
shoot_input orvek-menu-keys 2 "search --sync --name 实时监控 windowfocus --sync key alt+s" \
  "$app/Orvek" "admin&" --password-file "$work/password"
# "查看" > "经纬度查询" (menu, then its entry by the mouse), a crossing of the demo map
# typed in degrees, minutes and seconds into the fields, and a click on "查找": the
# hidden vector map names the road.
shoot_input orvek-find-road 4 "search --sync --name 实时监控 windowfocus --sync key alt+v sleep 1 mousemove 118 320 click 1 \
  sleep 2 search --sync --name 查找路名 windowfocus --sync; for f in '708 354 113' '790 354 18' '866 354 20' '708 401 23' \
  '790 401 6' '866 401 20'; do set -- \$f; xdotool mousemove \$1 \$2 click 1 sleep 0.3 key ctrl+a sleep 0.2 type --delay 80 \$3; \
  done; xdotool mousemove 729 592 click 1" "$app/Orvek" "admin&" --password-file "$work/password"
shoot orvek-fleet "${FLEET_SECONDS:-20}" 3 "$app/Orvek" "admin&" --password-file "$work/password"
shoot orvek-monitor-state "${FLEET_SECONDS:-20}" 4 "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-login.png $out/orvek-login-refused.png $out/orvek-menu-keys.png $out/orvek-main.png $out/orvek-find-road.png \
  $out/orvek-fleet.png $out/orvek-monitor-state.png"
