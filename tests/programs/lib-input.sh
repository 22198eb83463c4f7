# Sourced by the checks that use one program with the real mouse and keys
# (pandrel-drag-test.sh, demos-home-test.sh): their start and verdict, their
# failures, and the mouse at places of the main window (win_x win_y). Bash; the
# caller sets here (this folder) and build (the build folder).

# check_start NAME RESULTS: the tools (77 without Xvfb or xdotool) and a user's
# environment; bin, and out the empty folder build/tests/programs/RESULTS.
check_start() {
  check_name=$1
  bin="$build/bin"
  out="$build/tests/programs/$2"
  . "$here/lib-display.sh"
  . "$here/lib-demo.sh"
  need_tools "$1"
  user_environment
  rm -rf "$out"
  mkdir -p "$out"
  failures=0
}

fail() {
  echo "$check_name: $*"
  failures=$((failures + 1))
}

# check_end: says passed or how many failed, and ends with that.
check_end() {
  if [ "$failures" -eq 0 ]; then
    echo "$check_name: passed (pictures in $out)"
    exit 0
  fi
  echo "$check_name: $failures failures; pictures in $out"
  exit 1
}

at() { xdotool mousemove $((win_x + $1)) $((win_y + $2)); }

# drag X1 Y1 X2 Y2: the left button pressed, the mouse moved in steps, released.
drag() {
  at "$1" "$2"; sleep 0.3
  xdotool mousedown 1; sleep 0.2
  at $((($1 + $3) / 2)) $((($2 + $4) / 2)); sleep 0.2
  at "$3" "$4"; sleep 0.2
  xdotool mouseup 1
}

# start_pandrel: make run's area service and Pandrel, on a display of its own with
# no window manager; its main window found (win, win_x, win_y, ...) after the
# download that follows the login. Ends the check when any of it fails.
start_pandrel() {
  demo="$out/make-run"
  demo_folder_start "$demo"
  trap 'kill "${pid:-}" 2>/dev/null; demo_folder_stop "$demo"; stop_display' EXIT
  [ -s "$demo/pandrel-command" ] || { cat "$demo/stand-ins.out"; echo "$check_name: the area service did not start"; exit 1; }
  start_display "$out" || { echo "$check_name: Xvfb did not start"; exit 1; }
  mkdir -m 700 "$out/run" "$out/config"
  export XDG_RUNTIME_DIR="$out/run" XDG_CONFIG_HOME="$out/config"
  local command
  command=$(cat "$demo/pandrel-command")
  (cd "$demo/app" && eval "exec $command") </dev/null >"$out/output.txt" 2>&1 &
  pid=$!
  # Up to a minute: a sanitizer build on a loaded machine takes more than half.
  for _ in $(seq 1 200); do
    main_window "$pid" && [ "$win_w" -gt 900 ] && break
    sleep 0.3
  done
  main_window "$pid" || { fail "no main window"; cat "$out/output.txt"; exit 1; }
  sleep 6
  main_window "$pid"
}
