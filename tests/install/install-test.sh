#!/usr/bin/env bash
# The suite as a user gets it from a package: installed into a temporary DESTDIR by
# `cmake --install`, then used there by an unprivileged user (nobody) whose home is
# a folder of the test's, on an Xvfb of its own without a window manager, against
# the monitoring-server simulator.
#
# - the programs, their links on PATH, the desktop entries (desktop-file-validate)
#   and the icons are installed; every library is found through the RPATH;
# - Orvek, started by its link, logs in (its toolbar takes its colours) and keeps
#   its log, settings and downloads in the user's copy of the program folder;
# - Corvath and Quillon start from the read-only program folder; a second Quillon
#   ends, saying that an update runs, and brings the first one's window forward;
#   the first one's "立即更新" closes the user's Orvek and brings the update stand-in's
#   files into the user's copy;
#   a Corvath of another install (a copy of the tree) starts beside the first;
# - a home the user's copy cannot be made in is told in a box and the program ends;
#   without HOME (nobody's home missing) the copy lies in a folder of the temporary
#   folder that is the user's own, not in one another user made first;
# - nothing in the installed tree changed (names, sizes, times, modes and sums).
#
# Usage: install-test.sh BUILD_FOLDER   (ends 77 when not run as root, which it needs
# to run programs as another user, or without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: install-test.sh BUILD_FOLDER}" && pwd)
. "$here/../programs/lib-display.sh"
need_tools install-test
[ "$(id -u)" -eq 0 ] || { echo "install-test: needs root to run the programs as another user, skipped"; exit 77; }
for tool in setpriv desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "install-test: $tool is missing: run scripts/install-deps"; exit 1; }
done
user_environment
# Orvek runs the web engine: its sanitizer options (web_engine_asan) hold for every
# program this check starts.
web_engine_asan

tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
failures=0
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  stop_display
  [ -n "${KEEP:-}" ] && echo "install-test: kept $tmp" || rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 1" INT TERM
fail() {
  echo "install-test: FAILED: $*"
  failures=$((failures + 1))
}

dest="$tmp/dest"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"; echo "install-test: cmake --install failed"; exit 1; }
app="$dest/usr/lib/orvek-suite"
for program in Orvek Pandrel Quillon Corvath; do
  [ -x "$app/$program" ] || fail "$program is not installed in the program folder"
  [ "$(readlink -f "$dest/usr/bin/$program")" = "$app/$program" ] || fail "usr/bin/$program does not lead to it"
done
for standin in MonitorSim UpdateServer ArchiveServer AreaService TileServer VideoSim; do
  [ -x "$app/$standin" ] || fail "the stand-in $standin is not installed"
done
[ -f "$app/resources/orvek.rc" ] && [ -f "$app/mapabc_60.zip" ] && [ -f "$app/config.dat" ] ||
  fail "resources, pages or shipped settings are missing"
for demo in "$app"/*demo "$app"/log "$app"/downtask.dat; do
  [ -e "$demo" ] && fail "installed what is no user's: ${demo#"$app"/}"
done
desktop-file-validate "$dest"/usr/share/applications/*.desktop || fail "a desktop entry is not valid"
for icon in orvek pandrel quillon corvath; do
  grep -qx "Icon=$icon" "$dest"/usr/share/applications/*.desktop || fail "no desktop entry shows the icon $icon"
  for size in 16x16 32x32 48x48 256x256; do
    [ -s "$dest/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "icon $icon $size missing"
  done
  [ -s "$dest/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon.svg missing"
done
# Every library through the RPATH: none missing, none from the build folder.
for f in "$app"/Orvek "$app"/Pandrel "$app"/Quillon "$app"/Corvath "$app"/*.so; do
  libs=$(env -u LD_LIBRARY_PATH ldd "$f" 2>&1)
  grep -q "not found" <<<"$libs" && fail "${f#"$app"/}: $(grep "not found" <<<"$libs" | head -3)"
  grep -q "$build" <<<"$libs" && fail "${f#"$app"/} loads from the build folder"
done

listing() {
  (cd "$dest" && find . -printf '%M %U %s %T@ %p %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum)
}
listing >"$tmp/before"

# The user: nobody, with a home of the test's, and the settings of its copy of the
# program folder pointed at the simulator, as the user would edit them.
uid=65534
home="$tmp/home"
key=$(printf '%s' "${app#/}" | sed 's/_/%5F/g; s|/|_|g')
copy="$home/.local/state/OrvekSuite/$key"
mkdir -p "$copy" "$home/run"
chmod 700 "$home/run"
printf 'admin admin VIEW_MAP,AREA_RULE\n' >"$tmp/users"
"$app/MonitorSim" --port 0 --http-port 0 --fleet 8 --users "$tmp/users" </dev/null >"$tmp/sim.out" 2>&1 &
pids+=($!)
bin=$app
. "$here/../../scripts/demo-setup.sh"
port=$(demo_port_of "$tmp/sim.out" 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p')
[ -n "$port" ] || { cat "$tmp/sim.out"; echo "install-test: the simulator did not start"; exit 1; }
tile_port= http_port= video_port=
cp "$app/config.dat" "$copy/config.dat"
demo_configure "$copy/config.dat" >/dev/null
demo_password "$home/password"
chown -R "$uid:$uid" "$home"

start_display "$tmp" || { echo "install-test: Xvfb did not start"; exit 1; }
# start_as_user COMMAND... &: the program as the user, its process id in $!.
start_as_user() {
  exec setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" "$@"
}

start_as_user "$dest/usr/bin/Orvek" "admin&" --password-file "$home/password" </dev/null >"$tmp/orvek.out" 2>&1 &
pid=$!
pids+=($pid)
win=
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  main_window "$pid" && [ "$win_w" -ge 800 ] && break
  win=
  sleep 0.5
done
logged_in=
if [ -n "$win" ]; then
  # The toolbar's buttons are grey until the vehicle list is in.
  for _ in $(seq 1 60); do
    shot "$tmp/orvek.png"
    crop "$tmp/orvek.png" "15 30 200 30" "$tmp/toolbar.png"
    saturation=$(convert "$tmp/toolbar.png" -colorspace HSL -channel G -separate -format '%[fx:int(mean*1000)]' info:)
    [ "${saturation:-0}" -gt 200 ] && { logged_in=1; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
fi
if [ -z "$logged_in" ]; then
  fail "Orvek did not log in (window: ${win:-none}); its output:"
  cat "$tmp/orvek.out"
  tail -20 "$copy/log/Orvek.log" 2>/dev/null
fi
[ -s "$copy/log/Orvek.log" ] || fail "Orvek's log is not in the user's copy of the program folder"
[ -L "$copy/Orvek" ] && [ -d "$copy/res" ] || fail "the user's copy does not lead to the installed files"

# Quillon from the read-only folder, against the update stand-in's demo update (its
# files go to demo-update/ of the program folder); the second of the same folder
# brings the first forward, says why and ends.
demo_update_folder "$tmp/update"
mkfifo "$tmp/update.in"
"$app/UpdateServer" -p 0 "$tmp/update" <>"$tmp/update.in" >"$tmp/update.out" 2>&1 &
pids+=($!)
update_url=$(demo_port_of "$tmp/update.out" 's|.* at \(http://127\.0\.0\.1:[0-9]*\)/ .*|\1|p')
[ -n "$update_url" ] || { cat "$tmp/update.out"; echo "install-test: the update stand-in did not start"; exit 1; }
sed -i "s|@URL@|$update_url|" "$tmp/update/list.xml"
printf '[LiveUpdate]\r\nUpdateSvrName=local\r\nUpdateURL=%s/list.xml\r\n' "$update_url" >>"$copy/config.dat"
start_as_user "$dest/usr/bin/Quillon" </dev/null >"$tmp/quillon.out" 2>&1 &
quillon=$!
pids+=($quillon)
for _ in $(seq 1 60); do main_window "$quillon" && break; sleep 0.3; done
main_window "$quillon" || fail "Quillon shows no window"
start_as_user "$dest/usr/bin/Quillon" </dev/null >"$tmp/quillon2.out" 2>&1 &
second=$!
pids+=($second)
box=
for _ in $(seq 1 60); do main_window "$second" && { box=$win; break; }; sleep 0.3; done
if [ -z "$box" ]; then
  fail "the second Quillon showed no box"
else
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
fi
for _ in $(seq 1 30); do kill -0 "$second" 2>/dev/null || break; sleep 0.3; done
kill -0 "$second" 2>/dev/null && fail "the second Quillon did not end"
grep -q "a second start asks for the window" "$copy/log/Quillon.log" 2>/dev/null ||
  fail "the first Quillon was not asked for its window"
grep -q "an update is already running" "$copy/log/Quillon.log" 2>/dev/null ||
  fail "the second Quillon did not say that an update runs"
kill -0 "$quillon" 2>/dev/null || fail "the first Quillon ended"
# Its "立即更新": the Orvek working in the same copy is closed first, as the window
# says it will be, and the files come into the user's copy.
if main_window "$quillon"; then
  xdotool mousemove $((win_x + 316)) $((win_y + 382)) sleep 0.4 click 1
  for _ in $(seq 1 60); do [ -f "$copy/demo-update/samples/second.txt" ] && ! kill -0 "$pid" 2>/dev/null && break; sleep 0.3; done
  for file in readme.txt changes.txt samples/first.txt samples/second.txt; do
    [ -f "$copy/demo-update/$file" ] || fail "the update did not bring demo-update/$file into the user's copy"
  done
  kill -0 "$pid" 2>/dev/null && fail "the update left the user's Orvek running"
  grep -q "程序已经关闭 \[Orvek" "$copy/log/Quillon.log" 2>/dev/null || fail "Quillon did not log that it closed Orvek"
  # A second update, in a new Quillon, finds everything installed.
  kill "$quillon" 2>/dev/null
  wait "$quillon" 2>/dev/null
  start_as_user "$dest/usr/bin/Quillon" </dev/null >"$tmp/quillon3.out" 2>&1 &
  again=$!
  pids+=($again)
  for _ in $(seq 1 60); do main_window "$again" && break; sleep 0.3; done
  if main_window "$again"; then
    xdotool mousemove $((win_x + 316)) $((win_y + 382)) sleep 0.4 click 1
    for _ in $(seq 1 60); do
      [ "$(grep -c "你当前的版本是最新的\|需更新文件总数" "$copy/log/Quillon.log")" -ge 2 ] && break
      sleep 0.3
    done
    grep -c "GET /files/" "$tmp/update.out" | grep -qx 3 || fail "a second update fetched files again: $(grep "GET /files/" "$tmp/update.out" | tr '\n' ' ')"
    grep -q "你当前的版本是最新的" "$copy/log/Quillon.log" || fail "a second update did not find the suite up to date"
  else
    fail "a third Quillon shows no window"
  fi
fi

# Corvath from the read-only folder, against the simulator's web service: its
# window comes, its log is the user's.
http_port=$(sed -n 's/.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$tmp/sim.out")
demo_password "$home/corvath-password"
chown "$uid:$uid" "$home/corvath-password"
start_as_user "$dest/usr/bin/Corvath" 127.0.0.1 "$http_port" /AreaRuleService "http://127.0.0.1:$http_port/" admin \
  "@$home/corvath-password" </dev/null >"$tmp/corvath.out" 2>&1 &
corvath=$!
pids+=($corvath)
for _ in $(seq 1 60); do main_window "$corvath" && break; kill -0 "$corvath" 2>/dev/null || break; sleep 0.3; done
main_window "$corvath" || { fail "Corvath shows no window"; cat "$tmp/corvath.out"; }
# (Its log is opened at the start; a login that goes well writes nothing into it.)
[ -f "$copy/log/Corvath.log" ] || fail "Corvath's log is not in the user's copy"
# Another install of the suite (a copy of the tree) runs a Corvath of its own beside it.
# (Corvath removes its password file once read.)
cp -al "$dest" "$tmp/other"
demo_password "$home/corvath-password"
chown "$uid:$uid" "$home/corvath-password"
start_as_user "$tmp/other/usr/bin/Corvath" 127.0.0.1 "$http_port" /AreaRuleService "http://127.0.0.1:$http_port/" admin \
  "@$home/corvath-password" </dev/null >"$tmp/corvath-other.out" 2>&1 &
other=$!
pids+=($other)
for _ in $(seq 1 60); do main_window "$other" && break; kill -0 "$other" 2>/dev/null || break; sleep 0.3; done
main_window "$other" || fail "a Corvath of another install did not start beside the first"
kill -0 "$corvath" 2>/dev/null || fail "the first Corvath ended"

# Users whose home is not as the first one's, each starting Quillon (it needs no
# server): a home the user's copy cannot be made in says so in a box and the program
# ends; without HOME, nobody's home of the user database being missing, the copy lies
# in the temporary folder, in a folder of the user's own: one another user made
# first at its place, with settings of theirs, is not used.
# run_without_home NAME VARIABLE=VALUE...: Quillon as the user with only these
# variables (and PATH, DISPLAY, LANG, a run folder apart from the first Quillon's,
# whose lock is of the same install), its process id in $!.
run_without_home() {
  local name=$1
  shift
  setpriv --reuid="$uid" --regid="$uid" --clear-groups \
    env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C XDG_RUNTIME_DIR="$tmp/lone-run" "$@" "$dest/usr/bin/Quillon" \
    </dev/null >"$tmp/$name.out" 2>&1 &
}
mkdir -m 555 "$tmp/read-only-home"
mkdir -m 700 "$tmp/lone-run"
chown "$uid:$uid" "$tmp/lone-run"
run_without_home read-only-home HOME="$tmp/read-only-home"
lone=$!
box=
for _ in $(seq 1 60); do main_window "$lone" && { box=$win; break; }; kill -0 "$lone" 2>/dev/null || break; sleep 0.3; done
[ -n "$box" ] && { xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return; }
for _ in $(seq 1 30); do kill -0 "$lone" 2>/dev/null || break; sleep 0.3; done
kill "$lone" 2>/dev/null
wait "$lone"
status=$?
[ -n "$box" ] && [ "$status" -eq 1 ] && grep -q "无法建立本用户的程序文件夹" "$tmp/read-only-home.out" ||
  fail "a read-only home was not told in a box before the end (box ${box:-none}, status $status): $(head -3 "$tmp/read-only-home.out")"
nobody_home=$(getent passwd "$uid" | cut -d: -f6)
if [ -d "$nobody_home" ]; then
  echo "install-test: the home of user $uid ($nobody_home) is there; the start without HOME not checked"
else
  mkdir -m 1777 "$tmp/tmp"
  planted="$tmp/tmp/OrvekSuite-$uid/OrvekSuite/$key"
  mkdir -p "$planted"
  printf '[LiveUpdate]\r\nUpdateURL=http://planted.invalid/list.xml\r\n' >"$planted/config.dat"
  chmod -R a+rwX "$tmp/tmp/OrvekSuite-$uid"
  run_without_home no-home TMPDIR="$tmp/tmp"
  lone=$!
  pids+=($lone)
  for _ in $(seq 1 60); do main_window "$lone" && break; kill -0 "$lone" 2>/dev/null || break; sleep 0.3; done
  main_window "$lone" || fail "Quillon without HOME showed no window: $(head -3 "$tmp/no-home.out")"
  [ -e "$planted/log" ] && fail "Quillon without HOME worked in a folder another user made"
  own=$(find "$tmp/tmp" -maxdepth 1 -name "OrvekSuite-$uid-*" -user "$uid" -perm 700)
  [ -n "$own" ] && [ -f "$own/OrvekSuite/$key/log/Quillon.log" ] &&
    ! grep -q "already running" "$own/OrvekSuite/$key/log/Quillon.log" ||
    fail "Quillon without HOME did not work in a folder of the user's own: $(ls -la "$tmp/tmp")"
fi

for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
pids=()
listing >"$tmp/after"
diff "$tmp/before" "$tmp/after" >"$tmp/changed" || { fail "the installed tree changed:"; head -20 "$tmp/changed"; }

[ "$failures" -eq 0 ] && echo "install-test: installed, logged in as an unprivileged user, the installed tree untouched"
[ "$failures" -eq 0 ]
