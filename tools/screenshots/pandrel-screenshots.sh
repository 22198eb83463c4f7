#!/bin/sh
# Pictures of Pandrel under a virtual X display, driven with the mouse as a user
# would: the area and rule service's stand-in (tools/areaservice) with a small
# company, Pandrel logged in against it from a program folder of its own whose
# "sbgj_photo" the tile stand-in filled with its photo of the demo city; the map
# moved over the photo with the zoom and move tools, a polygon drawn on it with
# the polygon tool, the photo without its marks ("显示标志物"), and the rule dialog
# opened from the rule tree's menu with a group of vehicles and the new area chosen.
# Usage: tools/screenshots/pandrel-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
seed_utf8="$work/seed-utf8.txt"
cat > "$seed_utf8" <<'SEED'
corp 1001 演示车队
user demo demo 1001
vehicle 1001 沪A10001 V1 第一分队 冷链
vehicle 1001 沪A10002 V2 第一分队 冷链
vehicle 1001 沪B20001 V3 第二分队
vehicle 1001 沪C30001 V4
SEED
. "$here/lib-pandrel.sh"
# The photo tiles beside the program.
"$build/bin/TileServer" --port 0 --seconds 0 --photo "$app/sbgj_photo" </dev/null
xvfb-run -a -s "-screen 0 1280x900x24" sh -c "
  '$app/Pandrel' 127.0.0.1 $port /AreaRuleService demo '@$work/password' &
  pid=\$!
  for i in \$(seq 1 100); do
    win=\$(xdotool search --name '区域规则设置模块' 2>/dev/null | head -1) && [ -n \"\$win\" ] && break
    sleep 0.1
  done
  sleep 1
  eval \$(xdotool getwindowgeometry --shell \"\$win\")
  at() { xdotool mousemove \$((X + \$1)) \$((Y + \$2)); }
  # Tool bar: 放大 119, 缩小 159, 移动 199, 选择 247, 画矩形 287, 多边形 327.
  # The photo lies about 21,900 finest pixels east of the start and a little
  # north: six levels out, the map dragged 342 pixels west and 36 south with the
  # move tool, three levels in.
  for i in 1 2 3 4 5 6; do at 159 43; xdotool click 1; sleep 0.2; done
  at 199 43; xdotool click 1; sleep 0.2
  at 600 300; xdotool mousedown 1
  for k in 1 2 3 4 5 6; do at \$((600 - 57 * k)) \$((300 + 6 * k)); sleep 0.05; done
  xdotool mouseup 1; sleep 0.3
  for i in 1 2 3; do at 119 43; xdotool click 1; sleep 0.3; done
  sleep 0.5
  # The polygon tool of the tool bar, four corners, the last one a double click.
  at 327 43; xdotool click 1; sleep 0.3
  at 300 300; xdotool click 1; sleep 0.2
  at 620 270; xdotool click 1; sleep 0.2
  at 680 560; xdotool click 1; sleep 0.2
  at 330 600; xdotool click 1; sleep 0.2
  at 330 600; xdotool click --repeat 2 --delay 80 1; sleep 0.5
  # The area tree shows the new area with its polygon.
  at 837 97; xdotool click 1; sleep 0.5
  at 819 134; xdotool click 1; sleep 0.5
  import -window root '$out/pandrel-area.png'
  # 地图 > 显示标志物: the photo without its marks.
  at 88 10; xdotool click 1; sleep 0.4
  xdotool key Up Return; sleep 0.8
  import -window root '$out/pandrel-photo.png'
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
echo "$out/pandrel-area.png $out/pandrel-photo.png $out/pandrel-rule.png"
