#!/bin/sh
# Pictures of Orvek's smaller message windows under a virtual X display, against
# the monitoring-server simulator: the cost reminder as it opens by itself
# (message-cost.png), the received list once drivers have written
# (message-received.png, menu "调度" / "收到短信记录"), and the position report's
# dialog (message-position-report.png, menu "报表" / "当前位置报表"). Orvek runs
# from a copy of its program folder with a runtime folder of its own.
# Every picture waits for its window to show and to be drawn; the reminder is
# modal and comes back, so each menu is opened while it is away.
# Usage: tools/screenshots/message-dialogs-screenshots.sh [build folder] [output folder]
# The places clicked are screen pixels of a 1600x900 screen; STEP=probe saves the
# open menus instead, for finding them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

# The reminder: shown 8 s, the first 12 s after the login and 12 s after each
# time it went; a driver writes every 2 s.
printf 'admin admin VEHICLE_MONITOR,SEND_MESSAGE,COST_CALL_8#12\n' >"$work/users"
start_sim --fleet 40 --driver-messages 2000 --users "$work/users"
copy_orvek
server_keys "COST_CALL_URL_0=http://127.0.0.1:$http_port/platform/cost.do"
: >"$app/mapabc_60.zip"

cat >"$work/shoot.sh" <<'EOF'
"$@" >"$WORK/orvek.log" 2>&1 &
pid=$!
failed=0
. "$HERE/lib-xwait.sh"
# drawn TITLE: shown, and its picture has more than a blank's few colours (text
# draws many), the same in two looks a fifth of a second apart.
drawn() {
  shown "$1" || return 1
  a=$(import -window "$win" rgb:- 2>/dev/null | md5sum)
  n=$(import -window "$win" png:- 2>/dev/null | identify -format %k - 2>/dev/null || echo 0)
  [ "${n:-0}" -gt 24 ] || return 1
  sleep 0.2
  [ "$a" = "$(import -window "$win" rgb:- 2>/dev/null | md5sum)" ]
}
# popup_open: one of Orvek's menus is open (a window without a name).
windows() { xdotool search --onlyvisible --class Orvek 2>/dev/null | wc -l; }
popup_open() { [ "$(windows)" -gt "$before" ]; }
popup_closed() { ! popup_open; }
# choose TITLE_X TITLE_Y ENTRY_X ENTRY_Y WINDOW: the menu entry clicked once the
# reminder is away, until WINDOW shows (the reminder may come back and take the click).
choose() {
  for _ in 1 2 3; do
    wait_until 40 gone 费用提醒 || true
    before=$(windows)
    xdotool mousemove "$1" "$2" click 1
    if wait_until 5 popup_open; then
      xdotool mousemove "$3" "$4" click 1
      wait_until 10 shown "$5" && return 0
    fi
    xdotool key Escape
  done
  echo "$5 did not show"; return 1
}
# shoot FILE TITLE: the screen once TITLE is drawn, taken again when the reminder
# came over it meanwhile (unless it is the picture).
shoot() {
  for _ in 1 2 3; do
    [ "$2" = 费用提醒 ] || wait_until 40 gone 费用提醒 || true
    if ! wait_until 30 drawn "$2"; then echo "$2 was not drawn"; failed=1; return; fi
    import -window root "$OUT/$1" || { failed=1; return; }
    if [ "$2" = 费用提醒 ] || gone 费用提醒; then return 0; fi
  done
  echo "the reminder stayed over $2"; failed=1
}

if wait_until 90 shown 费用提醒; then
  shoot message-cost.png 费用提醒
else
  echo "the reminder did not show"; failed=1
fi
if [ "$STEP" = probe ]; then
  wait_until 40 gone 费用提醒 || true
  before=$(windows)
  xdotool mousemove $DISPATCH click 1
  wait_until 5 popup_open || true
  import -window root "$OUT/message-probe-dispatch.png" || true
  xdotool key Escape
  wait_until 5 popup_closed || true
  xdotool mousemove $REPORTS click 1
  wait_until 5 popup_open || true
  import -window root "$OUT/message-probe-reports.png" || true
else
  if choose $DISPATCH $RECEIVED 收到的信息; then shoot message-received.png 收到的信息; else failed=1; fi
  if choose $REPORTS $POSITION 当前位置报表; then shoot message-position-report.png 当前位置报表; else failed=1; fi
fi
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
exit $failed
EOF

export WORK="$work" OUT="$out" STEP="${STEP:-}" HERE="$here"
export DISPATCH="${DISPATCH:-247 11}"     # the menu bar's "调度"
export RECEIVED="${RECEIVED:-296 101}"    # its "收到短信记录"
export REPORTS="${REPORTS:-286 11}"       # the menu bar's "报表"
export POSITION="${POSITION:-333 33}"     # its "当前位置报表"
status=0
xvfb-run -a -s "-screen 0 1600x900x24" sh "$work/shoot.sh" "$app/Orvek" "admin&" --password-file "$work/password" ||
  status=$?
[ "$status" = 0 ] || tail -5 "$work/orvek.log"
if [ "$STEP" = probe ]; then
  echo "$out/message-cost.png $out/message-probe-dispatch.png $out/message-probe-reports.png"
else
  echo "$out/message-cost.png $out/message-received.png $out/message-position-report.png"
fi
exit "$status"
