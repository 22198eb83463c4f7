#!/usr/bin/env bash
# Orvek's 3G video window worked by the real mouse, as a dispatcher does it, under
# make run's set-up (the simulator's fleet, the video-server stand-in) on an Xvfb of
# its own with no window manager: "运营状况", its "3G视频状态" set to "在线" and
# "刷新", a row's menu and "前方", then the window's tool buttons, one click each,
# every message box answered by Enter. Each click acts once: "抓拍" writes one still
# and says so once, "保存关闭" keeps the recording and says so once (no "视频保存失败!"
# after it), "声音" without a sound card says so once. The pictures stay in
# tests/programs/results-video.
#
# Usage: video-buttons-test.sh BUILD_FOLDER   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: video-buttons-test.sh BUILD_FOLDER}" && pwd)
bin="$build/bin"
out="$build/tests/programs/results-video"

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
need_tools video-buttons-test
user_environment
# Orvek runs the web engine: its sanitizer options (web_engine_asan) hold for every
# program this check starts.
web_engine_asan

rm -rf "$out"
mkdir -p "$out"
failures=0
fail() {
  echo "video-buttons-test: $*"
  failures=$((failures + 1))
}

pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  demo_folder_stop "$out"
  stop_display
}
trap finish EXIT

demo_folder_start "$out" || { cat "$out/stand-ins.out"; exit 1; }
# No question or tip pages: they stand over the grid's rows after the login.
(
  . "$here/../../scripts/demo-setup.sh"
  config="$out/app/config.dat"
  set_key AskConfig AskUrl ""
  set_key TipsConfig TipsUrl ""
  # No plate caption: "运营状况" offers the 3G video state.
  set_key SpecilFlag sCarNum ""
)
start_display "$out" || { echo "video-buttons-test: Xvfb did not start"; exit 1; }
export XDG_DATA_HOME="$out/data"
# A sound device no machine has: switching the sound on finds no card.
export ORVEK_AUDIO_DEVICE="hw:CARD=NoSuchCardHere"
stills="$XDG_DATA_HOME/OrvekSuite/drive_d/3G视频监控/图片"
videos="$XDG_DATA_HOME/OrvekSuite/drive_d/3G视频监控/视频"
(cd "$out/app" && eval "exec $(cat "$out/orvek-command")") >"$out/orvek.out" 2>&1 &
pid=$!

for _ in $(seq 1 90); do
  main_window "$pid" && [ "$win_w" -ge 1500 ] && break
  sleep 0.5
done
main_window "$pid" || { fail "no main window"; exit 1; }
sleep 6

# The message boxes of the program that are shown now: its small top-level windows.
boxes() {
  local w p mapped override x y width height n=0
  for w in $(top_windows); do
    p=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
    [ "$p" = "$pid" ] || continue
    read -r mapped override x y width height < <(window_info "$w")
    [ "$mapped" = 1 ] && [ "$override" = 0 ] && [ "$width" -lt 600 ] && [ "$height" -lt 300 ] && n=$((n + 1))
  done
  echo "$n"
}

# click_answering NAME X Y: one click, then every box that shows within 4 s of the
# last one answered by Enter; sets answered to their number.
click_answering() {
  local name=$1 quiet=0
  answered=0
  xdotool mousemove $((win_x + $2)) $((win_y + $3)) sleep 0.3 click 1
  while [ "$quiet" -lt 8 ]; do
    sleep 0.5
    if [ "$(boxes)" -gt 0 ]; then
      sleep 0.5
      answered=$((answered + 1))
      shot "$out/$name-box-$answered.png"
      xdotool key Return
      quiet=0
    else
      quiet=$((quiet + 1))
    fi
  done
  shot "$out/$name-after.png"
}

# "运营状况" (the toolbar's third button), its "3G视频状态" list and "在线", "刷新".
xdotool mousemove $((win_x + 114)) $((win_y + 44)) click 1
sleep 3
xdotool mousemove $((win_x + 813)) $((win_y + 143)) click 1
sleep 1
xdotool mousemove $((win_x + 798)) $((win_y + 171)) click 1
sleep 0.5
xdotool mousemove $((win_x + 1071)) $((win_y + 141)) click 1
sleep 2
# The first row chosen, its menu, "前方" (the menu's first entry).
xdotool mousemove $((win_x + 430)) $((win_y + 195)) click 1
sleep 0.5
xdotool click 3
sleep 1.2
shot "$out/menu.png"
xdotool mousemove $((win_x + 473)) $((win_y + 212)) click 1
for _ in $(seq 1 20); do
  ls "$videos"/*.avi >/dev/null 2>&1 && break
  sleep 0.5
done
ls "$videos"/*.avi >/dev/null 2>&1 || fail "\"前方\" started no recording"
sleep 3
shot "$out/playing.png"

# Window 1's buttons, right of its title: 声音, 断线重连, 抓拍, 保存关闭, 关闭.
click_answering capture 1347 154
n=$(find "$stills" -name '*.bmp' 2>/dev/null | wc -l)
[ "$n" = 1 ] || fail "one click on 抓拍 wrote $n stills"
[ "$answered" = 1 ] || fail "one click on 抓拍 showed $answered boxes"

click_answering save-close 1367 154
[ "$answered" = 1 ] || fail "one click on 保存关闭 showed $answered boxes"
n=$(find "$videos" -name '*~*.avi' 2>/dev/null | wc -l)
[ "$n" = 1 ] || fail "保存关闭 kept $n recordings"

click_answering sound 1308 154
[ "$answered" = 1 ] || fail "one click on 声音 without a sound card showed $answered boxes"

kill -0 "$pid" 2>/dev/null || fail "Orvek ended: $(tail -5 "$out/orvek.out")"
[ "$failures" = 0 ] && echo "video-buttons-test: each click acted once"
[ "$failures" = 0 ]
