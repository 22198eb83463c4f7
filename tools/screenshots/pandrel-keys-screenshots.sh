#!/bin/sh
# Pandrel's dialogs under a virtual X display without a window manager, answered
# with keys alone, as a user started from the menu would: the company chooser
# ("选择一公司下载数据", a user of two companies) as the download opens it, taken
# with Enter; the about box from the menu "帮助", closed with Esc. Each picture is
# the screen while the dialog waits for its key (pandrel-keys-company.png,
# pandrel-keys-about.png); the script fails when a key did not end its dialog.
# Usage: tools/screenshots/pandrel-keys-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
seed_utf8="$work/seed-utf8.txt"
cat > "$seed_utf8" <<'SEED'
corp 1001 演示车队
corp 1002 第二车队
user demo demo 1001,1002
vehicle 1001 沪A10001 V1 第一分队
vehicle 1002 沪B20001 V2 第二分队
SEED
. "$here/lib-pandrel.sh"

cat > "$work/keys.sh" <<'KEYS'
"$APP/Pandrel" 127.0.0.1 "$PORT" /AreaRuleService demo "@$WORK/password" >"$WORK/pandrel.log" 2>&1 &
pid=$!
failed=0
. "$HERE/lib-xwait.sh"
# answer TITLE KEY PICTURE: the dialog of that title shot once it shows, then the
# key typed into whatever holds the keyboard (no window named, no click first).
answer() {
  if ! wait_until 20 shown "$1"; then
    import -window root "$OUT/missing-$3"
    echo "$1 did not show (the screen: $OUT/missing-$3)"; failed=1; return
  fi
  sleep 0.5
  import -window root "$OUT/$3"
  xdotool key "$2"
  if ! wait_until 5 gone "$1"; then echo "$2 did not end $1"; failed=1; xdotool windowclose "$win" || true; fi
}
if wait_until 30 shown '区域规则设置模块.*'; then :; fi
main=$(xdotool search --onlyvisible --name '区域规则设置模块' | head -n 1)
[ -n "$main" ] || { echo "Pandrel did not show"; kill $pid; exit 1; }
sleep 1
eval $(xdotool getwindowgeometry --shell "$main")
echo "Pandrel's window at $X,$Y"
# The pointer rests on the main window, as after a click on its menu.
xdotool mousemove $((X + 600)) $((Y + 400))
# The tool bar's 下载区域设置: the company chooser.
xdotool mousemove $((X + 30)) $((Y + 42)) click 1
xdotool mousemove $((X + 600)) $((Y + 400))
answer '选择一公司下载数据' Return pandrel-keys-company.png
sleep 1
# 帮助 > 关于.
xdotool mousemove $((X + 200)) $((Y + 9)) click 1; sleep 0.4
xdotool key Down Return
xdotool mousemove $((X + 600)) $((Y + 400))
answer '关于区域设置平台' Escape pandrel-keys-about.png
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
exit $failed
KEYS
export APP="$app" PORT="$port" WORK="$work" OUT="$out" HERE="$here"
status=0
xvfb-run -a -s "-screen 0 1280x900x24" sh "$work/keys.sh" || status=$?
[ "$status" = 0 ] || tail -5 "$work/pandrel.log"
echo "$out/pandrel-keys-company.png $out/pandrel-keys-about.png"
exit $status
