#!/usr/bin/env bash
# Starts every program as its user does and uses it with the real mouse and keys of
# a display server: Orvek through make run's set-up (scripts/demo-setup.sh), Pandrel
# against the simulator's area service, Quillon against the update stand-in, Corvath
# against the area and archive stand-ins, TavlinDemo and the Korbex demo. Each runs
# on an Xvfb of its own with no window manager, all at once, from copies of the
# program folder, with the environment a user has: no offscreen platform, no flags
# for the web engine, root when the test runs as root.
#
# For each program: its main window is mapped; a click and a key change what it
# shows; a context menu opened by a right click stays open after the release; it is
# still running 30 s after its start; the screen is not blank; Chinese text that the
# program draws itself is drawn smooth, so no stroke is lost; Orvek, with its views
# open and a row chosen, ends by "退出" with status 0 and its settings written. A failure prints the
# program's own words (its output and log); the pictures stay in the output folder.
#
# Usage: programs-test.sh BUILD_FOLDER [PROGRAM...]   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: programs-test.sh BUILD_FOLDER [PROGRAM...]}" && pwd)
shift
bin="$build/bin"
out="$build/tests/programs/results"
ALIVE_SECONDS=${ALIVE_SECONDS:-30}

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
need_tools programs-test
user_environment

rm -rf "$out"
mkdir -p "$out"

# ---- what each check does; each notes its failures in $dir/failures ----

fail() {
  echo "$*" >>"$dir/failures"
}

note() {
  echo "$(date +%T) $*" >>"$dir/steps"
}

# settle_until SECONDS: waits until that many seconds after the program's start,
# and takes the main window again: the first may have been a splash or a login.
settle_until() {
  while [ $((SECONDS - started)) -lt "$1" ]; do sleep 0.5; done
  main_window "$pid" && note "main window $win ${win_w}x${win_h}+$win_x+$win_y"
}

# wait_window SECONDS: waits for the program's main window.
wait_window() {
  local until=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$until" ]; do
    kill -0 "$pid" 2>/dev/null || { fail "it ended before its window was mapped"; return 1; }
    main_window "$pid" && { note "main window $win ${win_w}x${win_h}+$win_x+$win_y"; return 0; }
    sleep 0.3
  done
  # Where it waits: the stacks of its threads, for the report.
  timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt 30' >"$dir/stacks.txt" 2>&1
  fail "no main window mapped within $1 s (the stacks of its threads: $dir/stacks.txt)"
  return 1
}

# Each step waits for what it looks for until its deadline, and goes on as soon as
# it is there: a loaded machine (the sanitizer build beside other builds) may take
# many times longer than an idle one, and an idle one does not wait for nothing.
STEP_SECONDS=${STEP_SECONDS:-20}

# new_popups BEFORE: the pop-ups mapped now that were not in the list BEFORE.
new_popups() {
  local w
  for w in $(popups); do grep -qx "$w" <<<"$1" || echo "$w"; done
  return 0
}

# popups_gone BEFORE: waits until no pop-up but those of BEFORE is mapped.
popups_gone() {
  local until=$((SECONDS + STEP_SECONDS))
  while [ -n "$(new_popups "$1")" ]; do
    [ "$SECONDS" -lt "$until" ] || { fail "a pop-up still open $STEP_SECONDS s after Escape"; return 1; }
    sleep 0.2
  done
}

step=0
# input_changes WHAT "REGION" XDOTOOL-WORDS...: does the input and sees the region
# change before the step's deadline.
input_changes() {
  local what=$1 region=$2 before after n until
  shift 2
  step=$((step + 1))
  before="$dir/shot-$step-before.png"
  after="$dir/shot-$step-after.png"
  shot "$before"
  note "$what: xdotool $*"
  xdotool "$@"
  until=$((SECONDS + STEP_SECONDS))
  while :; do
    sleep 0.3
    shot "$after"
    n=$(changed_pixels "$before" "$after" "$region")
    [ "${n:-0}" -gt 20 ] && { note "$what: $n pixels changed"; return 0; }
    [ "$SECONDS" -lt "$until" ] || break
  done
  fail "$what: nothing changed on the screen within $STEP_SECONDS s (${n:-0} pixels of region $region): the window takes no input"
  return 1
}

# click_changes WHAT X Y "REGION": a click of the left button at the place.
click_changes() {
  input_changes "$1" "$4" mousemove $((win_x + $2)) $((win_y + $3)) sleep 0.3 click 1
}

# drag_changes WHAT X Y: the left button pressed at the place and the mouse moved
# 120 pixels right and 60 down in steps before the release; the window changes.
drag_changes() {
  local x=$((win_x + $2)) y=$((win_y + $3))
  input_changes "$1" "0 0 $win_w $win_h" mousemove $x $y sleep 0.3 mousedown 1 mousemove $((x + 50)) $((y + 30)) \
    sleep 0.2 mousemove $((x + 120)) $((y + 60)) sleep 0.2 mouseup 1
}

# key_changes WHAT KEYS "REGION": keys pressed with the mouse over the window, as a
# user types into the window in front of them.
key_changes() {
  input_changes "$1" "$3" key --delay 100 $2
}

# popup_places WINDOW...: each window with its place and size, for the steps.
popup_places() {
  local w mapped override x y width height
  for w in "$@"; do
    read -r mapped override x y width height < <(window_info "$w")
    echo -n "$w ${width}x${height}+$x+$y "
  done
}

# menu_stays WHAT X Y: a right click (press, release) at the place opens a pop-up
# that shows before the step's deadline and is still open a second after it
# showed; Escape closes it. The button is held as briefly as a user's click holds
# it. A window of the program that comes up meanwhile (a new question's dialog,
# brought to the front) closes the menu, as it would a user's: then the click is
# made again, until the step's deadline.
menu_stays() {
  local what=$1 before shown opened= still= came until=$((SECONDS + STEP_SECONDS))
  while :; do
    before=$(popups)
    shown=$(mapped_tops 0)
    note "$what: right click at $2,$3"
    xdotool mousemove $((win_x + $2)) $((win_y + $3)) sleep 0.3 mousedown 3 sleep 0.2
    opened=$(new_popups "$before")
    xdotool mouseup 3
    note "$what: released; pop-ups at the press: $(popup_places $opened)"
    # Once it shows after the release, it must still show a second later.
    while still=$(new_popups "$before"); [ -z "$still" ] && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
    note "$what: pop-ups after the release: $(popup_places $still)"
    [ -n "$still" ] && { sleep 1; still=$(new_popups "$before"); }
    [ -z "$still" ] || break
    came=$(for w in $(mapped_tops 0); do grep -qx "$w" <<<"$shown" || echo "$w"; done)
    [ -n "$came" ] && [ "$SECONDS" -lt "$until" ] || break
    note "$what: the window $(echo $came) came up and closed the menu; once more"
  done
  step=$((step + 1))
  shot "$dir/shot-$step-menu.png"
  if [ -z "$still" ]; then
    if [ -n "$opened" ]; then fail "$what: the menu opened on the press vanished on the release"
    else fail "$what: no menu opened within $STEP_SECONDS s"; fi
    return 1
  fi
  note "$what: menu $(echo $still) still open"
  xdotool key Escape
  popups_gone "$before"
}

# smooth_text WHAT FILE COLOUR: most boxes of COLOUR that hold text draw it smooth.
smooth_text() {
  local colours ink boxes=0 rough=0
  while read -r colours ink; do
    [ "${ink:-0}" -ge 15 ] || continue
    boxes=$((boxes + 1))
    [ "$colours" -le 5 ] && rough=$((rough + 1))
  done < <(smoothness "$2" "$3")
  note "$1: $rough of $boxes text boxes of $3 in at most five colours"
  if [ "$boxes" -eq 0 ]; then fail "$1: no text found in boxes of $3"
  elif [ $((rough * 2)) -gt "$boxes" ]; then
    fail "$1: $rough of $boxes texts drawn in at most five colours, without smoothing: Chinese characters lose strokes"
  fi
}

# smooth_region WHAT FILE "REGION": the text in the region is drawn smooth.
smooth_region() {
  local colours
  crop "$2" "$3" "$2.text.png" || return
  colours=$(colour_count "$2.text.png")
  rm -f "$2.text.png"
  note "$1: $colours colours"
  [ "$colours" -gt 5 ] ||
    fail "$1: drawn in $colours colours, without smoothing: Chinese characters lose strokes"
}

# ---- the programs: their set-up, start and use ----

# make run's program folder: a copy with make run's set-up (scripts/demo-setup.sh:
# the stand-ins, the settings, the demo user), made once before the checks start;
# Orvek, Pandrel, TavlinDemo and the Korbex demo run from it as make run runs them.
demo="$out/make-run"

# from_demo COMMAND-FILE: the program runs from make run's folder.
from_demo() {
  app="$demo/app"
  [ -s "$demo/$1" ] || { cat "$demo/stand-ins.out"; return 1; }
  cp "$demo/$1" "$dir/command"
}

setup_orvek() {
  from_demo orvek-command
}
asan_orvek() {
  web_engine_asan
}
use_orvek() {
  wait_window 45 || return
  settle_until 10
  # The vehicle tree: a company opened, its first team, a right click on its
  # first vehicle.
  click_changes "a click on the tree's first \"+\"" 12 130 "0 110 205 120"
  click_changes "a click on the first team's \"+\"" 32 147 "0 110 205 120"
  menu_stays "the vehicle tree's menu" 80 163
  # The toolbar's "运营状况" (buttons of 42 pixels after a 9-pixel gripper) opens its
  # window, whose tab shows under the toolbar.
  click_changes "the toolbar's \"运营状况\"" 114 42 "0 60 320 32"
  local before
  before=$(popups)
  key_changes "Alt+S (the \"系统\" menu)" "alt+s" "0 20 200 190"
  xdotool key Escape
  popups_gone "$before"
  # The alarm bar's grid heads are drawn by the program itself.
  smooth_text "the alarm grid's heads" "$dir/shot-1-before.png" "#F4F2DC"
}

# The exit with the views open: "位置列表", "监控状态" and "超速监控" opened by their
# toolbar buttons, "运营状况" closed and opened again by its own so that it is the
# window in front, a row of it clicked (its index column, left of any pop-up), then
# "系统" -> "退出" by its keys. Orvek ends with status 0 and writes config.dat on
# the way.
finish_orvek() {
  local button written_before written_after status
  # Toolbar buttons are 42 pixels wide after a 9-pixel gripper: 位 2nd, 营 3rd, 态 4th, 超 5th.
  # Each opens or closes its window, which the window's tabs show.
  for button in 1 3 4 2 2; do
    click_changes "the toolbar's button $((button + 1))" $((9 + 42 * button + 21)) 42 "0 60 $win_w $((win_h - 60))" || return
  done
  written_before=$(stat -c %.9Y "$app/config.dat" 2>/dev/null)
  xdotool key Escape
  input_changes "a click on the first column of a row of 运营状况" "0 60 $win_w $((win_h - 60))" \
    mousemove $((win_x + 240)) $((win_y + 215)) sleep 0.3 click 1
  step=$((step + 1))
  shot "$dir/shot-$step-before-exit.png"
  note "Alt+S X (退出)"
  xdotool key --delay 200 alt+s x
  local until=$((SECONDS + 3 * STEP_SECONDS))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$until" ]; do sleep 0.3; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "\"退出\" with the views open: still running $((3 * STEP_SECONDS)) s later"
    return
  fi
  wait "$pid"
  status=$?
  note "it ended, status $status"
  [ "$status" -eq 0 ] || fail "\"退出\" with the views open ended with status $status"
  written_after=$(stat -c %.9Y "$app/config.dat" 2>/dev/null)
  [ -n "$written_after" ] && [ "$written_after" != "$written_before" ] ||
    fail "\"退出\" did not write config.dat"
}

# Pandrel against the simulator's area and rule service.
setup_pandrel() {
  from_demo pandrel-command
}
use_pandrel() {
  wait_window 40 || return
  settle_until 8
  # The toolbar's zoom-in button: the map and its scale change.
  click_changes "the toolbar's zoom-in button" 118 42 "0 60 900 560"
  local before
  before=$(popups)
  key_changes "Alt+M (the \"地图\" menu)" "alt+m" "0 0 300 200"
  xdotool key Escape
  popups_gone "$before"
  # The rule tree's root, "规则列表", on the right.
  menu_stays "the rule tree's menu" $((win_w - 125)) 115
}

# Quillon from its own copy of the program folder (an update closes the suite's
# programs of its folder), against the update stand-in with one file to update.
setup_quillon() {
  app="$dir/app"
  copy_program_folder "$app"
  mkdir -p "$dir/served/files"
  printf 'readme\n' >"$dir/served/files/readme.txt"
  mkfifo "$dir/updateserver.in"
  "$bin/UpdateServer" -p 0 "$dir/served" <"$dir/updateserver.in" >"$dir/stand-ins.out" 2>&1 &
  echo $! >"$dir/stand-in-pids"
  exec {server_in}>"$dir/updateserver.in"
  local url=
  for _ in $(seq 1 $((STEP_SECONDS * 10))); do
    url=$(sed -n 's|.* at \(http://127\.0\.0\.1:[0-9]*\)/ .*|\1|p' "$dir/stand-ins.out")
    [ -n "$url" ] && break
    sleep 0.1
  done
  [ -n "$url" ] || { cat "$dir/stand-ins.out"; return 1; }
  printf '<?xml version="1.0" encoding="GB2312"?><UpdateList><File><FileName>readme.txt</FileName><FileVersion>2.0</FileVersion><Length>7</Length><URL>%s/files/readme.txt</URL></File></UpdateList>' \
    "$url" >"$dir/served/list.xml"
  # The build's settings may hold make run's update server, gone since: its section
  # goes before this one is added.
  sed -i '/^\[LiveUpdate\]/,/^\[/{/^\[LiveUpdate\]/d;/^\[/!d}' "$app/config.dat"
  printf '[LiveUpdate]\r\nUpdateSvrName=%s\r\nUpdateURL=%s/list.xml\r\n' "$(printf '本地服务器' | iconv -f UTF-8 -t GBK)" "$url" \
    >>"$app/config.dat"
  printf '%q ' "$app/Quillon" >"$dir/command"
}
use_quillon() {
  wait_window 30 || return
  settle_until 5
  # "立即更新": the run fetches the list and installs the file.
  click_changes "a click on \"立即更新\"" 316 382 "200 20 360 340"
}
# After the alive check: Return presses the one button left, "关闭", which ends it.
finish_quillon() {
  note "Return (\"关闭\")"
  xdotool key Return
  local until=$((SECONDS + STEP_SECONDS))
  while [ "$SECONDS" -lt "$until" ]; do
    kill -0 "$pid" 2>/dev/null || { note "it ended"; return; }
    sleep 0.3
  done
  fail "Return on \"关闭\": still running $STEP_SECONDS s later"
}

# Corvath with the words its launcher gives it: the area service (logins, the
# vehicle list) and the archive server, the password in an owner-only file.
setup_corvath() {
  app="$dir/app"
  copy_program_folder "$app"
  printf '%s\n' "corp 1001 顺达物流" "user demo demo 1001" "vehicle 1001 京A-12345 V1 干线运输 北京车队" \
    "vehicle 1001 京A-23456 V2 干线运输 北京车队" "vehicle 1001 津C-10086 V4 干线运输 天津车队" \
    "vehicle 1001 冀F-55012 V6 城市配送" | iconv -f UTF-8 -t GBK >"$dir/seed.txt"
  mkdir -p "$dir/archives/2012/03/01"
  head -c 150000 /dev/zero >"$dir/archives/2012/03/01/11A12345.zip"
  "$bin/AreaService" -p 0 "$dir/seed.txt" </dev/null >"$dir/stand-ins.out" 2>&1 &
  local service=$!
  mkfifo "$dir/archiveserver.in"
  "$bin/ArchiveServer" -p 0 "$dir/archives" <"$dir/archiveserver.in" >"$dir/archives.out" 2>&1 &
  echo "$service $!" >"$dir/stand-in-pids"
  exec {server_in}>"$dir/archiveserver.in"
  local port= archives=
  for _ in $(seq 1 $((STEP_SECONDS * 10))); do
    port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/AreaRuleService.*|\1|p' "$dir/stand-ins.out")
    archives=$(sed -n 's|^\(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$dir/archives.out")
    [ -n "$port" ] && [ -n "$archives" ] && break
    sleep 0.1
  done
  [ -n "$port" ] && [ -n "$archives" ] || { cat "$dir/stand-ins.out" "$dir/archives.out"; return 1; }
  (umask 077; printf 'demo\n' >"$dir/password")
  printf '%q ' "$app/Corvath" 127.0.0.1 "$port" /AreaRuleService "$archives" demo "@$dir/password" >"$dir/command"
}
use_corvath() {
  wait_window 30 || return
  settle_until 6
  # The vehicle tree is Corvath's own drawing: its root, "车辆列表".
  step=$((step + 1))
  shot "$dir/shot-$step-tree.png"
  smooth_region "the tree's \"车辆列表\"" "$dir/shot-$step-tree.png" "52 283 70 20"
  # Its "城市配送" selected by a click, ticked by the space bar.
  click_changes "a click on the tree's \"城市配送\"" 98 311 "10 276 250 120"
  key_changes "Space (the tick box)" "space" "10 276 250 120"
}

setup_tavlindemo() {
  from_demo orvek-command && printf '%q ' "$app/TavlinDemo" >"$dir/command"
}
use_tavlindemo() {
  wait_window 30 || return
  settle_until 6
  step=$((step + 1))
  shot "$dir/shot-$step-map.png"
  # The vehicles' plates in their pale yellow boxes are drawn by the host through
  # the control's layer.
  smooth_text "the plates on the map" "$dir/shot-$step-map.png" "#FFFFE1"
  drag_changes "a drag across the map" 300 300
  # The control takes no keys; its wheel zooms.
  input_changes "the wheel (a level in)" "0 0 $win_w $win_h" mousemove $((win_x + 600)) $((win_y + 400)) sleep 0.3 click 4
}

# The Korbex control in its demo host over the generated city.
setup_korbex() {
  from_demo orvek-command && printf '%q ' "$app/korbexdemo" >"$dir/command"
}
use_korbex() {
  wait_window 30 || return
  settle_until 6
  step=$((step + 1))
  shot "$dir/shot-$step-map.png"
  smooth_text "the road names on the map" "$dir/shot-$step-map.png" "#28FFFF"
  drag_changes "a drag across the map" 400 400
  key_changes "\"+\" (a level in)" "plus" "0 0 $win_w $win_h"
}

# ---- one program's whole check, on its own display ----

# check_program NAME: writes $out/NAME/failures (empty when all passed).
check_program() {
  local name=$1
  dir="$out/$name"
  mkdir -p "$dir"
  : >"$dir/failures"
  : >"$dir/steps"
  server_in=
  start_display "$dir" || { fail "Xvfb did not start"; return; }
  echo "$xvfb_pid" >"$dir/display-pid"
  mkdir -m 700 "$dir/run" "$dir/config"
  export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
  if ! "setup_$name" >"$dir/setup.out" 2>&1; then
    fail "its stand-ins did not start: $(tail -n 5 "$dir/setup.out" "$dir/stand-ins.out" 2>/dev/null)"
  else
    local command first
    command=$(cat "$dir/command")
    read -r first _ <"$dir/command"
    echo "$app/log/$(basename "$first").log" >"$dir/log-file"
    note "start: $command"
    started=$SECONDS
    (if declare -f "asan_$name" >/dev/null; then "asan_$name"; fi
     cd "$app" && eval "exec $command") </dev/null >"$dir/output.txt" 2>&1 &
    pid=$!
    echo "$pid" >>"$dir/stand-in-pids"
    "use_$name"
    settle_until "$ALIVE_SECONDS"
    step=$((step + 1))
    shot "$dir/shot-$step-at-${ALIVE_SECONDS}s.png"
    if kill -0 "$pid" 2>/dev/null; then
      note "running after $ALIVE_SECONDS s"
      local last="$dir/shot-$step-at-${ALIVE_SECONDS}s.png"
      local colours brightness
      colours=$(colour_count "$last")
      brightness=$(mean_brightness "$last")
      note "screen: $colours colours, brightness $brightness/1000"
      [ "$colours" -gt 8 ] && [ "$brightness" -gt 30 ] || fail "the screen is blank: $colours colours, brightness $brightness/1000"
      if declare -f "finish_$name" >/dev/null; then "finish_$name"; fi
    else
      wait "$pid"
      fail "it ended within $ALIVE_SECONDS s, status $?"
    fi
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # What the sanitizers found, leaks at its exit among them.
    grep -q -e '^SUMMARY: [A-Za-z]*Sanitizer' -e 'runtime error:' "$dir/output.txt" 2>/dev/null &&
      fail "a sanitizer report: $(grep -m 3 -e '^SUMMARY: [A-Za-z]*Sanitizer' -e 'runtime error:' "$dir/output.txt")"
  fi
  local p
  for p in $(cat "$dir/stand-in-pids" 2>/dev/null); do kill "$p" 2>/dev/null; done
  [ -n "$server_in" ] && exec {server_in}>&-
  [ -s "$dir/stand-in-work" ] && rm -rf "$(cat "$dir/stand-in-work")"
  stop_display
  wait 2>/dev/null
}

report() {
  local name=$1 dir="$out/$1"
  if [ ! -s "$dir/failures" ]; then
    echo "programs-test: $name passed"
    return 0
  fi
  echo "programs-test: $name FAILED:"
  sed 's/^/  - /' "$dir/failures"
  echo "  steps:"
  sed 's/^/    /' "$dir/steps"
  echo "  its output (last 40 lines):"
  tail -n 40 "$dir/output.txt" 2>/dev/null | sed 's/^/    | /'
  local log
  log=$(cat "$dir/log-file" 2>/dev/null)
  if [ -f "$log" ]; then
    echo "  its log $(basename "$log") (last 25 lines):"
    tail -n 25 "$log" | sed 's/^/    | /'
  fi
  echo "  pictures: $dir/shot-*.png"
  return 1
}

programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(orvek pandrel quillon corvath tavlindemo korbex)
for name in "${programs[@]}"; do
  declare -f "setup_$name" >/dev/null || { echo "programs-test: no program $name"; exit 2; }
done
# Stopped from outside (the test's time-out), nothing started here stays behind.
stop_everything() {
  local f p
  kill "${checks[@]}" 2>/dev/null
  for f in "$out"/*/stand-in-pids "$out"/*/display-pid; do
    for p in $(cat "$f" 2>/dev/null); do kill "$p" 2>/dev/null; done
  done
  demo_folder_stop "$demo"
}
trap 'stop_everything; exit 1' TERM INT
case " ${programs[*]} " in *" orvek "* | *" pandrel "* | *" tavlindemo "* | *" korbex "*) demo_folder_start "$demo" ;; esac
checks=()
for name in "${programs[@]}"; do
  check_program "$name" &
  checks+=($!)
done
wait
demo_folder_stop "$demo"

result=0
for name in "${programs[@]}"; do
  report "$name" || result=1
  # The copies of the program folder are links to the build's files: only the
  # pictures, the logs and the outputs stay.
  log=$(cat "$out/$name/log-file" 2>/dev/null)
  [ -f "$log" ] && cp "$log" "$out/$name/"
  rm -rf "$out/$name/app" "$out/$name/served" "$out/$name/archives"
done
rm -rf "$demo/app"
exit $result
