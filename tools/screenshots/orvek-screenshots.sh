#!/bin/sh
# Pictures of Orvek under a virtual X display, against the monitoring-server
# simulator: the login dialog as a user first sees it, and the main window after a
# login from the command line. Orvek runs from a copy of its program folder, so the
# build's own settings stay as they are.
# Usage: tools/screenshots/orvek-screenshots.sh [build folder] [output folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Orvek MonitorSim

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$build/bin/MonitorSim" --port 0 --http-port 0 --fleet 40 </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 1 50); do
  port=$(sed -n 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }

app="$work/Orvek"
mkdir -p "$app"
cp -r "$build/bin/Orvek" "$build/bin/LogConfigFile.ini" "$build/bin/resources" "$build/bin/LoginImages" \
      "$build/bin/res" "$build/bin/toolbar" "$build/bin/interface.xml" "$build/bin/version_config.xml" "$app/"
cp "$here/../../resources/orvek/config.dat" "$app/config.dat"
sed -i -e "s/^PORT_0=.*/PORT_0=$port\r/" "$app/config.dat"
(umask 077; printf 'admin\n' >"$work/password")

shoot() {  # name seconds command...
  name=$1; seconds=$2; shift 2
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$@" &
    pid=$!
    sleep '"$seconds"'
    import -window root '"'$out/$name.png'"' || true
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  ' shoot "$@"
}
shoot orvek-login 3 "$app/Orvek"
shoot orvek-main 6 "$app/Orvek" "admin&" --password-file "$work/password"
echo "$out/orvek-login.png $out/orvek-main.png"
