#!/bin/sh
# Orvek's login dialog in each layout of [LOGINCONFIG] IMAGETYPE (SMALL, MIDDLE,
# BIG) under a virtual X display, against the simulator: each on its own skin, with
# the password typed into its field after a click there.
# Usage: tools/screenshots/orvek-login-layouts-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib-sim.sh"
cmake --build "$build" --target Orvek MonitorSim
start_sim --fleet 5
copy_orvek
shots=
# The password field's centre on a 1600 x 900 screen, where the dialog is centred.
for layout in "SMALL 744 456" "MIDDLE 1040 438" "BIG 1090 484"; do
  set -- $layout
  sed -i "s/^IMAGETYPE=.*/IMAGETYPE=$1\r/" "$app/config.dat"
  name=orvek-login-$(echo "$1" | tr 'A-Z' 'a-z')
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "'"$app"'/Orvek" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    xdotool mousemove '"$2 $3"' click 1 sleep 0.3 type admin
    sleep 0.5
    import -window root "'"$out/$name"'.png"
    kill $pid 2>/dev/null || true
  ' || true
  shots="$shots $out/$name.png"
done
echo $shots
