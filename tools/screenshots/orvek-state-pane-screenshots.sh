#!/bin/sh
# Orvek's status bar in each of its four editions under a virtual X display, against
# the simulator: the whole screen once the fleet's states are counted, and the
# state pane cut out at four times its size, where every name shows whole with its
# colour block after it.
# Usage: tools/screenshots/orvek-state-pane-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim
start_sim --fleet 120
copy_orvek Map components.ini '*.so'
: >"$app/mapabc_60.zip"
for edition in MAIN RENT BS_RENT DANGER; do
  sed -i "s/^FUNCTION_TYPE=.*/FUNCTION_TYPE=$edition\r/" "$app/config.dat"
  shot="$out/orvek-state-pane-$edition.png"
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "'"$app"'/Orvek" "admin&" --password-file "'"$work"'/password" >/dev/null 2>&1 &
    pid=$!
    sleep 14
    import -window root "'"$shot"'"
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' || true
  # The pane starts at 0.45 of the screen's width less the panes after it; the bar
  # is the screen's last 26 rows.
  [ -f "$shot" ] && convert "$shot" -crop 800x26+590+874 +repage -scale 400% "$out/orvek-state-pane-$edition-pane.png"
  echo "$shot $out/orvek-state-pane-$edition-pane.png"
done
