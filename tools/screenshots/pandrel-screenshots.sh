#!/bin/sh
# Pictures of Pandrel under a virtual X display, driven with the mouse as a user
# would: the area and rule service's stand-in (tools/areaservice) with a small
# company, Pandrel logged in against it, a polygon drawn with the tool bar's
# polygon tool, and the rule dialog opened from the rule tree's menu with a group
# of vehicles and the new area chosen.
# Usage: tools/screenshots/pandrel-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Pandrel AreaService
work=$(mktemp -d)
trap 'kill "$service" 2>/dev/null || true; rm -rf "$work"' EXIT
# The service keeps the bytes it is given; Pandrel's texts are GBK.
cat > "$work/seed-utf8.txt" <<'SEED'
corp 1001 演示车队
user demo demo 1001
vehicle 1001 沪A10001 V1 第一分队 冷链
vehicle 1001 沪A10002 V2 第一分队 冷链
vehicle 1001 沪B20001 V3 第二分队
vehicle 1001 沪C30001 V4
SEED
iconv -f UTF-8 -t GBK "$work/seed-utf8.txt" > "$work/seed.txt"
"$build/bin/AreaService" -p 0 "$work/seed.txt" > "$work/service.txt" &
service=$!
port=""
for i in $(seq 1 50); do
  port=$(sed -n 's|.*127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/service.txt")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the area service did not start" >&2; exit 1; }
# The password in an owner-only file, never on the command line.
umask 077
printf 'demo\n' > "$work/password"
xvfb-run -a -s "-screen 0 1280x900x24" sh -c "
  '$build/bin/Pandrel' 127.0.0.1 $port /AreaRuleService demo '@$work/password' &
  pid=\$!
  for i in \$(seq 1 100); do
    win=\$(xdotool search --name '区域规则设置模块' 2>/dev/null | head -1) && [ -n \"\$win\" ] && break
    sleep 0.1
  done
  sleep 1
  eval \$(xdotool getwindowgeometry --shell \"\$win\")
  at() { xdotool mousemove \$((X + \$1)) \$((Y + \$2)); }
  # The polygon tool of the tool bar, three corners, the last one a double click.
  at 327 43; xdotool click 1; sleep 0.3
  at 180 250; xdotool click 1; sleep 0.2
  at 420 230; xdotool click 1; sleep 0.2
  at 470 430; xdotool click 1; sleep 0.2
  at 230 470; xdotool click 1; sleep 0.2
  at 230 470; xdotool click --repeat 2 --delay 80 1; sleep 0.5
  # The area tree shows the new area with its polygon.
  at 837 97; xdotool click 1; sleep 0.5
  at 819 134; xdotool click 1; sleep 0.5
  import -window root '$out/pandrel-area.png'
  # The rule tree's menu on its root: 添加规则.
  at 869 97; xdotool click 1; sleep 0.3
  at 830 118; xdotool click 3; sleep 0.5
  xdotool key Down Return; sleep 1
  dlg=\$(xdotool search --name '添加规则' | head -1)
  eval \$(xdotool getwindowgeometry --shell \"\$dlg\")
  # A name, the type 区域, a group of vehicles and the new area chosen by double clicks.
  at 140 30; xdotool click 1; xdotool type 'Cold chain'; sleep 0.2
  at 330 28; xdotool click 1; sleep 0.4; xdotool key Down Return; sleep 0.4
  at 95 177; xdotool click --repeat 2 --delay 80 1; sleep 0.4
  at 462 165; xdotool click --repeat 2 --delay 80 1; sleep 0.4
  at 20 30; xdotool click 1; sleep 0.5
  import -window root '$out/pandrel-rule.png'
  kill \$pid; wait \$pid || true
"
echo "$out/pandrel-area.png $out/pandrel-rule.png"
