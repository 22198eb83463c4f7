#!/usr/bin/env bash
# The two map demos as a user leaves the demo city and comes back, with the real
# mouse and keys of a display server (no window manager): TavlinDemo zoomed out by
# the wheel and dragged away, the Korbex demo zoomed out by "-" and dragged far, then
# each one's "回到城市" button clicked, and in the Korbex demo the Home key pressed as
# well. After the way back the map shows what it showed at the start (nearly every
# pixel of the map the same); away from the city it did not.
# Pictures stay in tests/programs/results-demos-home.
#
# Usage: demos-home-test.sh BUILD_FOLDER   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: demos-home-test.sh BUILD_FOLDER}" && pwd)
. "$here/lib-input.sh"
check_start demos-home-test results-demos-home

# share_changed A B "REGION": the per mille of the region's pixels that differ.
share_changed() {
  local n x y w h
  n=$(changed_pixels "$1" "$2" "$3")
  read -r x y w h <<<"$3"
  echo $((${n:-0} * 1000 / (w * h)))
}

# run_demo NAME PROGRAM...: starts it on a display of its own; sets pid, win_*.
run_demo() {
  local name=$1
  shift
  dir="$out/$name"
  mkdir -p "$dir"
  start_display "$dir" || { fail "$name: Xvfb did not start"; return 1; }
  mkdir -m 700 "$dir/run" "$dir/config"
  export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
  (cd "$app" && exec "$@") </dev/null >"$dir/output.txt" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    main_window "$pid" && [ "$win_w" -gt 600 ] && break
    sleep 0.3
  done
  main_window "$pid" || { fail "$name: no main window: $(tail -n 5 "$dir/output.txt")"; return 1; }
  sleep 5
  main_window "$pid"
}

stop_demo() {
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  stop_display
}

# shot_back START OUT "REGION": pictures of the screen into OUT, one a second for up
# to 12 s, until it shows the start again (the tiles of the way back come from the
# stand-in one by one: on a loaded machine they take longer than the first seconds).
shot_back() {
  local _
  for _ in $(seq 1 12); do
    sleep 1
    shot "$2"
    [ "$(share_changed "$1" "$2" "$3")" -le 20 ] && return
  done
}

# came_back NAME START AWAY BACK "REGION": away differs from the start, back not.
came_back() {
  local away back
  away=$(share_changed "$2" "$3" "$5")
  back=$(share_changed "$2" "$4" "$5")
  echo "demos-home-test: $1: $away per mille of the map changed away from the city, $back after the way back"
  [ "$away" -ge 50 ] || fail "$1: the map hardly changed away from the city ($away per mille)"
  [ "$back" -le 20 ] || fail "$1: the map is not back at the city ($back per mille differ from the start)"
}

app="$out/app"
copy_program_folder "$app"
trap 'kill "${pid:-}" 2>/dev/null; stop_display' EXIT

# TavlinDemo: the map fills the window; its button sits at the top right.
if run_demo tavlindemo "$app/TavlinDemo"; then
  region="100 100 $((win_w - 200)) $((win_h - 200))"
  shot "$dir/1-start.png"
  at $((win_w / 2)) $((win_h / 2)); sleep 0.3
  for _ in 1 2 3 4 5; do xdotool click 5; sleep 0.4; done
  drag 700 500 300 200
  sleep 2.5
  shot "$dir/2-away.png"
  at $((win_w - 8 - 38)) 20; sleep 0.3; xdotool click 1
  sleep 2
  shot_back "$dir/1-start.png" "$dir/3-back.png" "$region"
  came_back "TavlinDemo, 回到城市" "$dir/1-start.png" "$dir/2-away.png" "$dir/3-back.png" "$region"
  stop_demo
fi

# The Korbex demo: a bar of buttons over the map; "回到城市" is its eighth.
if run_demo korbexdemo "$app/korbexdemo"; then
  region="40 80 $((win_w - 80)) $((win_h - 120))"
  shot "$dir/1-start.png"
  at 400 400; sleep 0.3
  for _ in 1 2 3; do xdotool key minus; sleep 0.5; done
  for _ in 1 2 3; do drag 900 650 100 80; sleep 0.5; done
  sleep 1
  shot "$dir/2-away.png"
  at 524 15; sleep 0.3; xdotool click 1
  sleep 1
  shot_back "$dir/1-start.png" "$dir/3-back.png" "$region"
  came_back "korbexdemo, 回到城市" "$dir/1-start.png" "$dir/2-away.png" "$dir/3-back.png" "$region"
  # Away again, and back by the Home key.
  for _ in 1 2 3; do xdotool key minus; sleep 0.5; done
  drag 900 650 100 80
  sleep 1.5
  shot "$dir/4-away.png"
  at 400 400; sleep 0.3; xdotool key Home
  sleep 1
  shot_back "$dir/1-start.png" "$dir/5-back.png" "$region"
  came_back "korbexdemo, Home" "$dir/1-start.png" "$dir/4-away.png" "$dir/5-back.png" "$region"
  stop_demo
fi

rm -rf "$app"
check_end
