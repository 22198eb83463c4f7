#!/bin/sh
# What the picture-map control costs while the map lies idle, zoomed out past its
# tiles, over a tile host that fails: under a virtual X display the program runs, the
# wheel is turned down 35 times at the map's middle (out past the tiles), and over
# the next 30 s (5 s after the last turn) the program's CPU (from /proc/PID/stat),
# its resident memory growth, and the stand-in's accepted connections and requests
# per tile are measured. For "down" the stand-in is stopped and the connects to tile
# hosts (the stand-in's port and the default hosts' port 80) are counted by strace
# over a further 30 s.
#   tools/tavlindemo/idle-load.sh tavlin|orvek FAULT [build folder]
# FAULT: none, 404, 500, slow, cut-header, down (the names of TileServer --fault).
# tavlin runs TavlinDemo (its own stand-in plays the fault once the first picture is
# up); orvek runs Orvek's "多车监控" over the picture map (ServerFlag 1) against
# TileServer, which plays the fault from the start.
set -eu
what=$1 fault=$2
here=$(cd "$(dirname "$0")/../screenshots" && pwd)
build=${3:-"$here/../../build"}
build=$(cd "$build" && pwd)
data=$(mktemp -d)
export fault data
case $what in
  tavlin)
    export XDG_CACHE_HOME="$data/cache"
    set -- "$build/bin/TavlinDemo" --seconds 200 --fault "$fault" --counts "$data/counts"
    ;;
  orvek)
    set -- "$build"  # lib-sim.sh takes the build folder as its first argument
    . "$here/lib-sim.sh"
    start_sim --fleet 60
    tf=$fault; [ "$fault" = down ] && tf=none
    run_stand_in tiles TileServer --port 0 --seconds 600 --city 1 --fault "$tf" --counts "$data/counts"
    tile_port=$(port_of tiles "TileServer listening")
    tiles_pid=$(echo $stand_in_pids | awk '{print $NF}')
    copy_orvek '*.so' components.ini mapabc
    printf '[ServerType]\r\nServerFlag=1\r\n[Proxy]\r\nIP=127.0.0.1\r\nPORT=%s\r\n' "$tile_port" >>"$app/config.dat"
    export XDG_CACHE_HOME="$work/cache" tiles_pid tile_port
    set -- "$app/Orvek" "admin&" --password-file "$work/password"
    ;;
  *) echo "usage: $0 tavlin|orvek FAULT [build folder]"; exit 2 ;;
esac
export what
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
  "$@" >"$data/log" 2>&1 &
  pid=$!
  if [ "$what" = orvek ]; then
    # The update question ("发现新的版本") answered 否, then the toolbar'"'"'s 多车监控.
    sleep 8; xdotool mousemove 901 500 click 1; sleep 1
    xdotool mousemove 31 48 click 1; sleep 8
    xdotool mousemove 901 500 click 1; sleep 2
    [ "$fault" = down ] && kill "$tiles_pid"
    middle="800 500"
  else
    sleep 4
    wid=$(xdotool search --name TavlinVer2 | head -1)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    middle="$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
  fi
  rss() { awk "/VmRSS/{print \$2}" /proc/$pid/status; }
  ticks() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
  before=$(rss)
  xdotool mousemove $middle
  for _ in $(seq 1 35); do xdotool click 5; sleep 0.05; done
  sleep 5
  cp "$data/counts" "$data/c0" 2>/dev/null || : >"$data/c0"
  t0=$(ticks); r0=$(rss); s0=$(date +%s.%N)
  sleep 30
  cp "$data/counts" "$data/c1" 2>/dev/null || : >"$data/c1"
  t1=$(ticks); r1=$(rss); s1=$(date +%s.%N)
  connects=
  if [ "$fault" = down ]; then
    timeout 30 strace -f -qq -e trace=connect -p $pid -o "$data/strace" 2>/dev/null || true
    # Orvek also connects to the simulator; TavlinDemo to tile hosts only.
    if [ -n "${tile_port:-}" ]; then
      connects=$(grep -c -e "htons(80)" -e "htons($tile_port)" "$data/strace" || true)
    else
      connects=$(grep -c "sin_port" "$data/strace" || true)
    fi
  fi
  echo "$t0 $t1 $s0 $s1 $before $r0 $r1 $connects" >"$data/nums"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' idle-load "$@"
python3 - "$data" "$what" "$fault" <<'PY'
import os, sys
data, what, fault = sys.argv[1:]
t0, t1, s0, s1, before, r0, r1, *connects = open(data + "/nums").read().split()
def counts(name):
    conns, requests, targets = 0, 0, {}
    for line in open(os.path.join(data, name)):
        n, rest = line.split(" ", 1)
        rest = rest.strip()
        if n == "connections": conns = int(rest)
        elif n == "requests": requests = int(rest)
        else: targets[rest] = int(n)
    return conns, requests, targets
c0, q0, d0 = counts("c0")
c1, q1, d1 = counts("c1")
per = {k: v - d0.get(k, 0) for k, v in d1.items() if v > d0.get(k, 0)}
cpu = (int(t1) - int(t0)) / os.sysconf("SC_CLK_TCK") / (float(s1) - float(s0))
line = (f"{what} {fault}: {cpu:.3f} cores; {int(before) / 1024:.1f} MB before the zoom, {int(r0) / 1024:.1f} MB after, "
        f"{(int(r1) - int(r0)) / 1024:+.1f} MB in 30 s; {c1 - c0} connections accepted, {q1 - q0} requests for "
        f"{len(per)} tiles (at most {max(per.values()) if per else 0} for one)")
if connects: line += f"; {connects[0]} connects in the next 30 s"
print(line)
PY
rm -rf "$data"
