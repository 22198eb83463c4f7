# Sourced by the scripts that run Pandrel under the virtual X display, once they
# have set here (their own folder) and written the service's seed in UTF-8 to
# $seed_utf8 inside a work folder made by mktemp: the build and output folders from
# the script's arguments ([build folder] [output folder]); the area and rule
# service's stand-in started on that seed (its port in $port, stopped at exit with
# the work folder removed); Pandrel's program folder in $app; a runtime folder of
# its own, so another Pandrel of this user is left alone; and the password "demo"
# in the owner-only file $work/password, never on the command line.
build=${1:-"$here/../../build"}
out=${2:-"$build/screenshots"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target Pandrel AreaService TileServer
trap 'kill "$service" 2>/dev/null || true; rm -rf "$work"' EXIT
# The service keeps the bytes it is given; Pandrel's texts are GBK.
iconv -f UTF-8 -t GBK "$seed_utf8" > "$work/seed.txt"
"$build/bin/AreaService" -p 0 "$work/seed.txt" > "$work/service.txt" &
service=$!
port=""
for i in $(seq 1 50); do
  port=$(sed -n 's|.*127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/service.txt")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the area service did not start" >&2; exit 1; }
app="$work/app"
mkdir -p "$app/resources"
cp "$build/bin/Pandrel" "$build/bin"/*.so "$build/bin/components.ini" "$build/bin/LogConfigFile.ini" "$app/"
cp -r "$build/bin/resources/Pandrel" "$build/bin/resources"/*.rc "$app/resources/"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
umask 077
printf 'demo\n' > "$work/password"
