#!/usr/bin/env bash
# Orvek with vehicle windows open, left the ways a dispatcher leaves them, each way
# tried several times from a fresh start (lib-vehicle-windows.sh): make run's
# set-up, each try on an Xvfb of its own with no window manager and with stand-ins
# of its own, the environment a user has, real mouse and keys. Four vehicle windows
# are opened by double clicks in the "车辆分类" tree (its nodes opened by their
# "+") and looked at in turn by their tabs, then
#  - exit:        "系统" -> "退出": Orvek ends with status 0 within 20 s and writes
#                 config.dat;
#  - disconnect:  "系统" -> "断开连接": within 30 s the window answers a click and a
#                 key (its "系统" menu opens, "连接网络" enabled), then "退出" as above;
#  - switch-user: "系统" -> "切换用户", the demo user's password, "登录": the dialog
#                 goes, within 30 s the window answers with "断开连接" enabled, then
#                 "退出" as above;
#  - close-all:   ("设置" -> "监控窗口数" -> "十六窗口" first, and ten windows)
#                 "窗口" -> "关闭全部窗口": every tab goes, the window answers, then
#                 "退出" as above.
# A position the server link hands to a map window while the window waits for its
# page must hold up none of them, and no window may be used after it is gone. A
# failed try prints what went wrong, the steps, the program's output and log, the
# stacks of its waiting threads (with gdb) and where its pictures are; they stay
# in BUILD_FOLDER/tests/programs/vehicle-windows/.
#
# Usage: vehicle-windows-test.sh BUILD_FOLDER [PATH[:TRIES]...]   (PATH: exit
# disconnect switch-user close-all close-each server-gone; TRIES, default 3, two for
# close-all unless said; JOBS, the tries at
# a time, default 4, 2 on fewer than 8 cores; STACKS=0 leaves gdb out; ends 77
# without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: vehicle-windows-test.sh BUILD_FOLDER [PATH...]}" && pwd)
shift
bin="$build/bin"
out="$build/tests/programs/vehicle-windows"
TRIES=${TRIES:-3}
# Each try is an Orvek with up to a dozen pages of the web engine.
if [ "$(nproc)" -ge 8 ]; then JOBS=${JOBS:-4}; else JOBS=${JOBS:-2}; fi

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
. "$here/lib-vehicle-windows.sh"
need_tools vehicle-windows-test
user_environment
# Orvek runs the web engine.
web_engine_asan

paths=("$@")
# The long path first, so that the short ones fill the time beside its tries; two
# of its tries are plenty, it fails nearly every time it fails.
[ ${#paths[@]} -gt 0 ] || paths=(close-all:2 exit disconnect switch-user)
vw_check_paths vehicle-windows-test "${paths[@]}"

rm -rf "$out"
mkdir -p "$out"
# Stopped from outside (the test's time-out), nothing started here stays behind.
trap 'vw_stop_everything "$out"; exit 1' TERM INT

started=$SECONDS
run_tries "$out" "$JOBS" "$TRIES" "${paths[@]}"

result=0
for item in "${paths[@]}"; do
  path=$(vw_item_path "$item") tries=$(vw_item_tries "$item" "$TRIES")
  read -r passed hung crashed failed < <(tally "$out" "$path" "$tries")
  echo "vehicle-windows-test: $(vw_path_text "$path"): $passed of $tries passed, $hung hung, $crashed crashed, $failed failed"
  [ "$passed" -eq "$tries" ] && continue
  result=1
  for n in $(seq 1 "$tries"); do
    [ "$(cat "$out/$path-$n/result" 2>/dev/null)" = passed ] || report_try "$path" "$out/$path-$n"
  done
done
echo "vehicle-windows-test: $((SECONDS - started)) s"
exit $result
