#!/usr/bin/env bash
# The long run of the vehicle-windows check, by hand (ctest runs the short one,
# vehicle-windows-test.sh): every way of leaving Orvek's vehicle windows tried
# TRIES times (20 unless said), each try from a fresh start on an Xvfb of its own
# with stand-ins of its own, JOBS at a time, by the real mouse and keys
# (lib-vehicle-windows.sh):
#   exit          four vehicle windows, "退出": ends with status 0 within 20 s,
#                 config.dat written
#   close-each    four vehicle windows closed one by one by their close boxes, the
#                 window answers, then "退出" as above
#   close-all     "十六窗口", ten vehicle windows, "关闭全部窗口", the window
#                 answers, then "退出"
#   disconnect    four vehicle windows, "断开连接": the window answers within 30 s
#                 with "连接网络" enabled, then "退出"
#   switch-user   four vehicle windows, "切换用户" as admin again: the dialog goes,
#                 the window answers with "断开连接" enabled, then "退出"
#   server-gone   four vehicle windows, the simulator stopped for good: the frame
#                 tries again, gives up and says so, Enter closes its message, the
#                 window answers with "连接网络" enabled, then "退出"
# It prints a table of the outcomes (passed, hung, crashed, failed: a step that did
# not happen while the program answered) and the first words of each try that did
# not pass; each try's steps, pictures, output, log and, for a hang, its threads'
# stacks stay in OUT/PATH-N (OUT is BUILD_FOLDER/tests/programs/vehicle-windows-stress
# unless said). A sanitizer build's folder works too: set ASAN_OPTIONS as for make
# sanitize.
#
# Usage: vehicle-windows-stress.sh BUILD_FOLDER [PATH[:TRIES]...]
#   TRIES (20), JOBS (4), OUT, STACKS (1: gdb's stacks of a hung program), CORES
#   (1: a crashed program's core kept with its try, where the system writes cores
#   into the working folder)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: vehicle-windows-stress.sh BUILD_FOLDER [PATH...]}" && pwd)
shift
bin="$build/bin"
out=${OUT:-$build/tests/programs/vehicle-windows-stress}
TRIES=${TRIES:-20}
JOBS=${JOBS:-4}

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
. "$here/lib-vehicle-windows.sh"
need_tools vehicle-windows-stress
user_environment
# Orvek runs the web engine.
web_engine_asan

paths=("$@")
[ ${#paths[@]} -gt 0 ] || read -r -a paths <<<"$vw_paths"
vw_check_paths vehicle-windows-stress "${paths[@]}"

rm -rf "$out"
mkdir -p "$out"
trap 'vw_stop_everything "$out"; exit 1' TERM INT

echo "vehicle-windows-stress: ${paths[*]}, $TRIES tries each unless said, $JOBS at a time, in $out"
started=$SECONDS
run_tries "$out" "$JOBS" "$TRIES" "${paths[@]}"

{
  printf '%-12s %6s %6s %6s %7s %6s  %s\n' path tries passed hung crashed failed what
  for item in "${paths[@]}"; do
    path=$(vw_item_path "$item") tries=$(vw_item_tries "$item" "$TRIES")
    read -r passed hung crashed failed < <(tally "$out" "$path" "$tries")
    printf '%-12s %6s %6s %6s %7s %6s  %s\n' "$path" "$tries" "$passed" "$hung" "$crashed" "$failed" "$(vw_path_text "$path")"
  done
} | tee "$out/table.txt"
echo
for item in "${paths[@]}"; do
  path=$(vw_item_path "$item")
  for n in $(seq 1 "$(vw_item_tries "$item" "$TRIES")"); do
    result=$(cat "$out/$path-$n/result" 2>/dev/null)
    [ "$result" = passed ] || echo "  $path-$n: $result"
  done
done | tee -a "$out/table.txt"
echo "vehicle-windows-stress: $((SECONDS - started)) s; the table is in $out/table.txt"
