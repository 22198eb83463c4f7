# Sourced by the screenshot scripts that run Orvek against the stand-ins, once they
# have set here (their own folder): the build and output folders from the script's
# arguments ([build folder] [output folder]); a work folder, removed at exit with
# every stand-in started here stopped; the stand-ins' start-up; and a copy of
# Orvek's program folder set up for them.
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
stand_in_pids=
cleanup() {
  for pid in $stand_in_pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# run_stand_in NAME PROGRAM ARGS...: a program of the build's bin folder in the
# background, its output in $work/NAME.out, stopped at exit.
run_stand_in() {
  name=$1; program=$2; shift 2
  "$build/bin/$program" "$@" </dev/null >"$work/$name.out" 2>&1 &
  stand_in_pids="$stand_in_pids $!"
}

# port_of NAME WHAT: the port stand-in NAME printed as "WHAT on 127.0.0.1:PORT",
# waited for up to 5 s; nothing when it did not come.
port_of() {
  for _ in $(seq 1 50); do
    p=$(sed -n "s/.*$2 on 127\.0\.0\.1:\([0-9]*\).*/\1/p" "$work/$1.out" | head -n 1)
    [ -n "$p" ] && { echo "$p"; return 0; }
    sleep 0.1
  done
}

# start_sim ARGS...: the monitoring-server stand-in with its web services; sets
# port and http_port.
start_sim() {
  run_stand_in sim MonitorSim --port 0 --http-port 0 "$@"
  port=$(port_of sim "monitoring server")
  http_port=$(port_of sim "web services")
  [ -n "$port" ] && [ -n "$http_port" ] || { echo "the simulator did not start"; cat "$work/sim.out"; exit 1; }
}

# start_tiles ARGS...: the tile stand-in; sets tile_port.
start_tiles() {
  run_stand_in tiles TileServer --port 0 "$@"
  tile_port=$(port_of tiles "TileServer listening")
  [ -n "$tile_port" ] || { echo "the tile stand-in did not start"; cat "$work/tiles.out"; exit 1; }
}

# copy_orvek [NAME...]: Orvek's program folder in $app with the project's settings,
# more of the bin folder's entries (names or patterns) as asked, the simulator's
# port in config.dat, the password "admin" in $work/password, and runtime and
# settings folders of its own: another Orvek of this user (its single-instance
# lock, its profile) is left alone.
copy_orvek() {
  app="$work/Orvek"
  mkdir -p "$app"
  cp -r "$build/bin/Orvek" "$build/bin/LogConfigFile.ini" "$build/bin/resources" "$build/bin/LoginImages" \
        "$build/bin/res" "$build/bin/toolbar" "$build/bin/interface.xml" "$build/bin/version_config.xml" \
        "$build/bin/GpsIcon" "$build/bin/GpsIcon2" "$app/"
  for entry in "$@"; do
    # Unquoted: a pattern is expanded here.
    cp -r "$build/bin/"$entry "$app/"
  done
  cp "$here/../../resources/orvek/config.dat" "$here/../../resources/orvek/config_item.dat" "$app/"
  sed -i -e "s/^PORT_0=.*/PORT_0=$port\r/" "$app/config.dat"
  # The simulator's address service, as make run sets it.
  printf '[GisServer]\r\nOfficial=http://127.0.0.1:%s\r\nVelnor=http://127.0.0.1:%s/velnor\r\nSearchPort=%s\r\n' \
    "$http_port" "$http_port" "$http_port" >>"$app/config.dat"
  (umask 077; printf 'admin\n' >"$work/password")
  mkdir -m 700 "$work/run" "$work/config"
  export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
  # The web engine refuses its sandbox to root.
  if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"; fi
}

# server_keys KEY=VALUE...: more keys of the server's entry in config.dat, after
# its PORT_0.
server_keys() {
  for key in "$@"; do
    key=$(printf '%s' "$key" | sed 's/[&|\\]/\\&/g')
    sed -i -e "s|^PORT_0=.*|&\n$key\r|" "$app/config.dat"
  done
}

# start_map_stand_ins FLEET: the simulator with FLEET vehicles and the tile
# stand-in, and Orvek for the map windows: its controls and web map, the platform's
# pages, the tiles, and the multi-vehicle map over the demo city.
start_map_stand_ins() {
  start_sim --fleet "$1"
  start_tiles --seconds 600
  copy_orvek '*.so' components.ini mapabc
  server_keys "MANAGER_URL_0=http://127.0.0.1:$http_port/platform/index.do"
  printf '[MapSelect]\r\nTileUrl=http://127.0.0.1:%s/demo/{z}/{x}/{y}.gif\r\n[MultiCar]\r\nsInitLog=121.4737\r\nsInitLat=31.2304\r\nsZoom=14\r\n' \
    "$tile_port" >>"$app/config.dat"
  : >"$app/mapabc_60.zip"
}
