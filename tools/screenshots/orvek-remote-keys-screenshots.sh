#!/bin/sh
# Orvek's remote lock under a virtual X display without a window manager, against
# the monitoring-server simulator, answered with keys alone as a user would after
# the menu: "调度" / "远程锁车" clicked, Up to the entry and Enter; the plate chooser
# takes a plate typed into its field and sends with Enter; the question before the
# lock (否 its default) is answered first with Enter, which must send nothing (the
# anti-theft message centre "消息中心" stays away), then, asked again, with Y, which
# sends: the simulator's answer opens the centre. Pictures: the question waiting
# for its key (orvek-remote-question.png) and the centre with the answer
# (orvek-remote-answer.png). The script fails when a key did not do its part.
# Usage: tools/screenshots/orvek-remote-keys-screenshots.sh [build folder] [output folder]
# The menu's place is a screen pixel of a 1600x900 screen (DISPATCH="x y").
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim orvek_icons

printf 'admin admin VEHICLE_MONITOR,QueryGuradStatus,LockCar,UnlockCar,CutCarGas\n' >"$work/users"
start_sim --fleet 10 --users "$work/users"
copy_orvek
: >"$app/mapabc_60.zip"

cat >"$work/keys.sh" <<'KEYS'
"$@" >"$WORK/orvek.log" 2>&1 &
pid=$!
failed=0
. "$HERE/lib-xwait.sh"
windows() { xdotool search --onlyvisible --class Orvek 2>/dev/null | wc -l; }
popup_open() { [ "$(windows)" -gt "$before" ]; }
more_windows() { [ "$(windows)" -gt "$1" ]; }
fail() { echo "$1"; import -window root "$OUT/missing-$2.png" || true; failed=1; }
# lock KEY: the lock asked from the menu for the plate, the question
# answered with KEY; leaves the question's picture in orvek-remote-question.png.
lock() {
  before=$(windows)
  xdotool mousemove $DISPATCH click 1
  wait_until 5 popup_open || { fail "the menu did not open" menu; return 1; }
  xdotool key Up Up Up Return
  wait_until 10 shown 远程锁车 || { fail "the plate chooser did not show" chooser; return 1; }
  sleep 0.5
  xdotool type --delay 80 "$PLATE"
  # The field opens its list as it is typed into: the first Enter closes it, the
  # second sends.
  xdotool key Return
  sleep 0.3
  xdotool key Return
  wait_until 10 gone 远程锁车 || { fail "Enter did not send the chooser" chooser-enter; return 1; }
  sleep 1
  import -window root "$OUT/orvek-remote-question.png"
  xdotool key "$1"
}
# The main window, and the vehicle list loaded (the menu's commands wait for it).
wait_until 60 more_windows 0 || { echo "Orvek did not show"; exit 1; }
sleep 15
if lock Return; then
  if wait_until 5 shown 消息中心; then fail "Enter on the question sent the lock" enter-sent; fi
fi
if lock y; then
  wait_until 15 shown 消息中心 || fail "Y on the question did not send the lock" y-sent
  sleep 1
  import -window root "$OUT/orvek-remote-answer.png"
fi
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
exit $failed
KEYS

export WORK="$work" OUT="$out" HERE="$here" PLATE="沪A10003"  # a vehicle of the simulator's fleet
export DISPATCH="${DISPATCH:-247 11}"     # the menu bar's "调度"
status=0
xvfb-run -a -s "-screen 0 1600x900x24" sh "$work/keys.sh" "$app/Orvek" "admin&" --password-file "$work/password" ||
  status=$?
[ "$status" = 0 ] || tail -5 "$work/orvek.log"
echo "$out/orvek-remote-question.png $out/orvek-remote-answer.png"
exit $status
