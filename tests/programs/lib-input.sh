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
