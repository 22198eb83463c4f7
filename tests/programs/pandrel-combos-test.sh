#!/usr/bin/env bash
# Pandrel's combo boxes with the real mouse of a display server (no window
# manager), against make run's area service: the rule dialog ("规则列表" ->
# "添加规则") drops each list down at a click and closes it at a click elsewhere in
# the dialog. Pictures and logs stay in tests/programs/results-pandrel-combos.
#
# Usage: pandrel-combos-test.sh BUILD_FOLDER   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: pandrel-combos-test.sh BUILD_FOLDER}" && pwd)
. "$here/lib-input.sh"
check_start pandrel-combos-test results-pandrel-combos

start_pandrel
shot "$out/1-main.png"
# The "规则" tab's "规则列表", its menu's "添加规则".
xdotool mousemove 1275 232 sleep 0.3 click 1 sleep 0.3 click 3 sleep 0.8 key Down sleep 0.1 key Return
sleep 2
dialog=
for _ in $(seq 1 20); do
  dialog=$(xdotool search --pid "$pid" --onlyvisible --name '^添加规则$' 2>/dev/null | head -n 1)
  [ -n "$dialog" ] && break
  sleep 0.3
done
[ -n "$dialog" ] || { shot "$out/2-no-dialog.png"; fail "no rule dialog"; check_end; }
shot "$out/2-dialog.png"

# drop_closes N WHAT X Y ELSEWHERE_X ELSEWHERE_Y: the list of the box at X,Y (screen
# places, from the pictures of the 1600x900 screen) drops down at a click and goes
# at a click at the other place.
drop_closes() {
  local before list w until
  before=$(popups)
  xdotool mousemove "$3" "$4" sleep 0.2 click 1
  sleep 1
  list=
  for w in $(popups); do grep -qx "$w" <<<"$before" || list=$w; done
  shot "$out/$1-open.png"
  [ -n "$list" ] || { fail "a click on $2 dropped no list down"; return; }
  xdotool mousemove "$5" "$6" sleep 0.2 click 1
  until=$((SECONDS + 3))
  while [ "$(window_info "$list" | cut -d' ' -f1)" = 1 ] && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
  if [ "$(window_info "$list" | cut -d' ' -f1)" = 1 ]; then
    shot "$out/$1-stays.png"
    fail "the list of $2 stayed open after a click at $5,$6"
    xdotool key Escape
    sleep 0.5
  fi
}

# 类型 742,142; 状态 904,142; 周期 516,626; the start hour 519,669; the start date's
# calendar 591,546. Elsewhere: the label "名称" 438,142, blank room of a group
# 714,659, the list of days 989,681, the main window beside the dialog 275,440.
drop_closes 3 "类型 (名称)" 742 142 438 142
drop_closes 4 "状态 (类型)" 904 142 742 142
drop_closes 5 "周期 (the group)" 516 626 714 659
drop_closes 6 "起始时间 (the days)" 519 669 989 681
drop_closes 7 "起始日期 (名称)" 591 546 438 142
drop_closes 8 "类型 (the main window)" 742 142 275 440
kill -0 "$pid" 2>/dev/null || fail "Pandrel ended: $(tail -n 20 "$out/output.txt")"
check_end
