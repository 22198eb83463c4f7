#!/usr/bin/env bash
# Orvek starts the suite's other programs as its user does, under make run's set-up
# (scripts/demo-setup.sh), on an Xvfb of its own with no window manager, with the
# real mouse: the toolbar's "区域规划" starts Pandrel, "历史数据" -> "备份" Corvath and
# "帮助" -> "在线升级" Quillon. Each program's window must come up and the program
# must talk to its stand-in: Pandrel and Corvath log in to the simulator's area and
# rule service (Corvath also fetches its vehicles and downloads a vehicle's days from
# the archive server), Quillon's "立即更新" fetches the
# demo update from the update server and installs its files and its archive. Also
# "查看" -> "全球眼视频窗口" and "大屏演示", whose settings the set-up gives, must
# show their bar and page, and a Global Eye channel chosen in "运营状况" must play in
# the bar.
#
# Usage: launch-test.sh BUILD_FOLDER   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: launch-test.sh BUILD_FOLDER}" && pwd)
bin="$build/bin"
out="$build/tests/programs/launch"

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
need_tools launch-test
user_environment
# Orvek runs the web engine: its sanitizer options (web_engine_asan) hold for every
# program this check starts.
web_engine_asan

rm -rf "$out"
mkdir -p "$out"
dir=$out
: >"$dir/failures"
: >"$dir/steps"
pids=()

fail() { echo "$*" >>"$dir/failures"; }
note() { echo "$(date +%T) $*" >>"$dir/steps"; }

stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  sleep 1
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  demo_folder_stop "$out/make-run"
  stop_display
  wait 2>/dev/null
}
trap 'stop_all; exit 1' TERM INT

# program_window NAME SECONDS [TITLE]: waits for a mapped window of a process called
# NAME (its title holding TITLE when given); sets pw (the window), pw_pid, pw_x, pw_y, pw_w, pw_h
# and notes its title.
program_window() {
  local until=$((SECONDS + $2)) w p mapped override title
  while [ "$SECONDS" -lt "$until" ]; do
    for w in $(top_windows); do
      p=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
      [ -n "$p" ] && [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$1" ] || continue
      read -r mapped override pw_x pw_y pw_w pw_h < <(window_info "$w")
      grep -qx "$p" < <(printf '%s\n' "${pids[@]}") || pids+=("$p")
      [ "$mapped" = 1 ] && [ "$override" = 0 ] && [ "$pw_w" -gt 200 ] || continue
      title=$(xdotool getwindowname "$w" 2>/dev/null)
      [ -z "${3:-}" ] || [[ "$title" == *"$3"* ]] || continue
      pw=$w pw_pid=$p
      note "$1: window $w ${pw_w}x${pw_h}+$pw_x+$pw_y, title \"$title\", process $p"
      return 0
    done
    sleep 0.5
  done
  fail "$1: no window${3:+ \"$3\"} of it came up within $2 s"
  return 1
}

# logged WHAT FILE PATTERN SECONDS: the stand-in's log gets a line matching PATTERN.
logged() {
  local until=$(($4 + SECONDS))
  while [ "$SECONDS" -lt "$until" ]; do
    grep -q -- "$3" "$2" 2>/dev/null && { note "$1: $(grep -m1 -- "$3" "$2")"; return 0; }
    sleep 0.5
  done
  fail "$1: the stand-in logged no request \"$3\" within $4 s ($(basename "$2"))"
  return 1
}

# click X Y: the left button at a place of Orvek's window.
click() {
  xdotool mousemove $((win_x + $1)) $((win_y + $2)) sleep 0.4 click 1
  sleep 0.8
}

demo_folder_start "$out/make-run" || { cat "$out/make-run/stand-ins.out"; exit 1; }
app="$out/make-run/app"
work=$(cat "$out/make-run/stand-in-work")
start_display "$dir" || { echo "launch-test: Xvfb did not start"; demo_folder_stop "$out/make-run"; exit 1; }
mkdir -m 700 "$dir/run" "$dir/config"
export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
# The programs Orvek starts write to /dev/null: in the sanitizer build every program
# of the check writes its reports to files of its own, and any report fails it.
reports="$dir/sanitizer"
if [ -n "${ASAN_OPTIONS:-}" ]; then
  mkdir -p "$reports"
  export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$reports/ubsan"
fi
command=$(cat "$out/make-run/orvek-command")
note "start: $command"
(cd "$app" && eval "exec $command") </dev/null >"$dir/orvek.out" 2>&1 &
orvek=$!
pids+=("$orvek")

# first_menu_item WHAT X STEP: the menu bar's title at X clicked, the menu's first
# item below it chosen; the open menu's picture is shot-STEP-menu.png.
first_menu_item() {
  main_window "$orvek" || { fail "Orvek's window went away before $1"; return 1; }
  note "the menu $1"
  click "$2" 11
  shot "$dir/shot-$3-menu.png"
  click $(($2 + 10)) 32
  pw_pid=
}

# view_entry_shows WHAT STEP "REGION" X Y [X Y]: the menu "查看" opened, the entry
# at X Y clicked (through its sub-menu's entry at the second place when given); the
# region of the screen changes within 6 s (by more than the ticking lists change it).
view_entry_shows() {
  local what=$1 step=$2 region=$3
  shift 3
  main_window "$orvek" || { fail "Orvek's window went away before $what"; return 1; }
  shot "$dir/shot-$step-before.png"
  note "the menu \"查看\" -> $what"
  click 80 11
  xdotool mousemove "$1" "$2" sleep 1 click 1
  [ $# -gt 2 ] && xdotool sleep 0.5 mousemove "$3" "$4" sleep 0.5 click 1
  if changes_within "$dir/shot-$step-before.png" "$dir/shot-$step-after.png" "$region" 10000; then
    note "$what: $changed pixels changed"
    return 0
  fi
  fail "\"查看\" -> $what: nothing came up (${changed:-0} pixels of $region changed): is the entry greyed?"
  return 1
}

# global_eye_plays: "运营状况" (the toolbar's third button), its "全球眼:" list set to
# "有全球眼功能" and "刷新", so that every row is a vehicle with cameras; the first
# row's menu, "全球眼" (the menu's last entry but one, below the 3G entries of a
# vehicle that has them), "通道1": the Global Eye bar's first window must show a
# moving picture, the camera's stream from the video stand-in.
global_eye_plays() {
  main_window "$orvek" || { fail "Orvek's window went away before the Global Eye channel"; return 1; }
  note "\"运营状况\", \"全球眼:\" \"有全球眼功能\", \"刷新\", the first row's \"全球眼\" -> \"通道1\""
  click 114 42
  sleep 2
  click 805 143
  click 810 170
  click 1071 141
  sleep 1
  click 440 192
  xdotool click 3
  sleep 1.2
  shot "$dir/shot-10-row-menu.png"
  local menu mx my mw mh
  menu=$(popups | head -n 1)
  [ -n "$menu" ] || { fail "运营状况: the row's menu did not come up"; return 1; }
  read -r _ _ mx my mw mh < <(window_info "$menu")
  # Entries of 24 pixels inside a border of 4; the sub-menu opens on the right at
  # the height of its entry.
  local gy=$((my + mh - 40))
  xdotool mousemove $((mx + 40)) "$gy" sleep 0.8 mousemove $((mx + mw - 10)) "$gy" sleep 0.3 \
    mousemove $((mx + mw + 45)) $((gy + 2)) sleep 0.6
  shot "$dir/shot-10-channels.png"
  xdotool click 1
  sleep 3
  shot "$dir/shot-10-playing-1.png"
  sleep 1
  shot "$dir/shot-10-playing-2.png"
  # The first player of the bar on the right (what the question page leaves of it).
  changed=$(changed_pixels "$dir/shot-10-playing-1.png" "$dir/shot-10-playing-2.png" "1205 145 190 290")
  if [ "${changed:-0}" -gt 300 ]; then
    note "Global Eye: the first window's picture moves ($changed pixels changed in 1 s)"
  else
    fail "Global Eye: \"通道1\" plays no moving picture in the bar's first window (${changed:-0} pixels changed in 1 s)"
  fi
}

check() {
  local started=$SECONDS
  main_window_wait || return
  # Logged in and its windows built.
  while [ $((SECONDS - started)) -lt 12 ]; do sleep 0.5; done
  main_window "$orvek" || { fail "Orvek's window went away"; return; }
  shot "$dir/shot-1-orvek.png"

  # The toolbar's "区域规划", its seventh button (42 pixels each after a 9-pixel
  # gripper): Pandrel, which logs in to the area and rule service.
  note "the toolbar's \"区域规划\""
  click $((9 + 42 * 6 + 21)) 42
  program_window Pandrel 40 "区域规则设置模块" && logged "Pandrel" "$work/sim.out" "area and rule service: .* by admin" 20
  shot "$dir/shot-2-pandrel.png"
  [ -n "${pw_pid:-}" ] && kill "$pw_pid" 2>/dev/null
  sleep 1

  # The menu bar's "历史数据", then its one item "备份": Corvath, which logs in and
  # fetches the company's vehicles.
  first_menu_item "\"历史数据\" -> \"备份\"" "$HISTORY_MENU_X" 3 || return
  program_window Corvath 30 "备份历史数据" && logged "Corvath" "$work/sim.out" "area and rule service: downloadVehicles by admin" 20
  sleep 3
  # Its tree's "一队" opened, its first vehicle (沪A10000) ticked by the space bar,
  # "添加新任务", "立即下载": the days of last month come from the archive server.
  if [ -n "${pw_pid:-}" ]; then
    note "Corvath: 一队's first vehicle ticked, \"添加新任务\", \"立即下载\""
    xdotool mousemove $((pw_x + 48)) $((pw_y + 332)) sleep 0.4 click 1 sleep 0.8 \
      mousemove $((pw_x + 120)) $((pw_y + 352)) sleep 0.4 click 1 sleep 0.5 key space sleep 0.5 \
      mousemove $((pw_x + 222)) $((pw_y + 850)) sleep 0.4 click 1 sleep 2 \
      mousemove $((pw_x + 633)) $((pw_y + 850)) sleep 0.4 click 1
    logged "Corvath" "$work/archive.out" "GET /[0-9]*/[0-9]*/01/31A10000.zip" 20
    for _ in $(seq 1 20); do ls "$app"/backup/*/*/01/31A10000.zip >/dev/null 2>&1 && break; sleep 0.5; done
    ls "$app"/backup/*/*/01/31A10000.zip >/dev/null 2>&1 || fail "Corvath: the first day's archive of 沪A10000 was not saved in backup/"
  fi
  shot "$dir/shot-4-corvath.png"
  [ -n "${pw_pid:-}" ] && kill "$pw_pid" 2>/dev/null
  sleep 1

  # "查看" -> "全球眼视频窗口" -> "四窗口": the Global Eye bar comes up on the right;
  # then "查看" -> "大屏演示" ("多车监控" is open from the start): the big-screen page
  # on the right of the full screen, left again by Esc.
  view_entry_shows "\"全球眼视频窗口\" -> \"四窗口\"" 8 "1210 120 380 500" 130 466 256 468
  view_entry_shows "\"大屏演示\"" 9 "980 40 600 300" 113 518
  xdotool key Escape
  sleep 1
  global_eye_plays


  # "帮助" -> "在线升级": Quillon; its "立即更新" fetches the update list and the files
  # (and, as an update does, closes the Orvek of its folder).
  first_menu_item "\"帮助\" -> \"在线升级\"" "$HELP_MENU_X" 5 || return
  program_window Quillon 30 || return
  sleep 2
  shot "$dir/shot-6-quillon.png"
  note "Quillon's \"立即更新\""
  xdotool mousemove $((pw_x + 316)) $((pw_y + 382)) sleep 0.4 click 1
  logged "Quillon" "$work/update.out" "GET /list.xml" 20
  logged "Quillon" "$work/update.out" "GET /files/samples.zip" 20
  local file
  for _ in $(seq 1 20); do [ -f "$app/demo-update/samples/second.txt" ] && break; sleep 0.5; done
  for file in readme.txt changes.txt samples/first.txt samples/second.txt; do
    [ -f "$app/demo-update/$file" ] || fail "Quillon: the update did not install demo-update/$file"
  done
  # Before it replaced the files, the update closed the Orvek of its folder.
  local until=$((SECONDS + 20))
  while running "$orvek" && [ "$SECONDS" -lt "$until" ]; do sleep 0.3; done
  running "$orvek" && fail "Quillon: the update left the Orvek of its folder running"
  shot "$dir/shot-7-quillon-done.png"
}

# running PID: the process is there and not a zombie.
running() {
  [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

main_window_wait() {
  local until=$((SECONDS + 45))
  while [ "$SECONDS" -lt "$until" ]; do
    kill -0 "$orvek" 2>/dev/null || { fail "Orvek ended before its window was mapped"; return 1; }
    main_window "$orvek" && return 0
    sleep 0.3
  done
  fail "Orvek: no main window within 45 s"
  return 1
}

# The menu bar's titles, measured on this display's font: "历史数据" and "帮助".
HISTORY_MENU_X=${HISTORY_MENU_X:-330}
HELP_MENU_X=${HELP_MENU_X:-385}
check
stop_all
for report in "$reports"/*; do
  [ -s "$report" ] || continue
  fail "a sanitizer report ($(basename "$report")) of $(grep -m1 -o '/[^ ()]*/app/[A-Za-z]*' "$report" | sed 's|.*/||'): $(grep -m1 -e 'ERROR:' -e 'runtime error:' "$report")"
  { echo "  $(basename "$report"):"; head -n 40 "$report" | sed 's/^/    | /'; } >>"$dir/reports"
done
# The program folder's copy is links to the build's files: only pictures and words stay.
rm -rf "$out/make-run/app"
if [ -s "$dir/failures" ]; then
  echo "launch-test FAILED:"
  sed 's/^/  - /' "$dir/failures"
  echo "  steps:"
  sed 's/^/    /' "$dir/steps"
  echo "  Orvek's output (last 20 lines):"
  tail -n 20 "$dir/orvek.out" | sed 's/^/    | /'
  [ -s "$dir/reports" ] && cat "$dir/reports"
  echo "  pictures: $dir/shot-*.png"
  exit 1
fi
sed 's/^/launch-test: /' "$dir/steps"
echo "launch-test: passed"
