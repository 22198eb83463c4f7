# Sourced by the program checks (programs-test.sh, vehicle-windows-*.sh): the tools
# they need and a user's environment, a display of one program's own, its windows
# as the X server sees them, and pictures of the screen. Bash; every function works on the
# display in $DISPLAY. Places and regions are relative to the main window
# (win_x win_y), regions as "X Y WIDTH HEIGHT".

# need_tools NAME: ends the calling check with 77 (skipped) without Xvfb or
# xdotool, with 1 when one of the other tools it uses is missing.
need_tools() {
  local tool
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$1: $tool is not installed (scripts/install-deps), skipped"; exit 77; }
  done
  for tool in xwininfo xprop import convert compare; do
    command -v "$tool" >/dev/null || { echo "$1: $tool is missing: run scripts/install-deps"; exit 1; }
  done
}

# user_environment: what the test runner sets for the other tests is not what a
# user has: no offscreen platform, no flags for the web engine, no display.
user_environment() {
  unset QT_QPA_PLATFORM QTWEBENGINE_CHROMIUM_FLAGS QTWEBENGINE_DISABLE_SANDBOX DISPLAY WAYLAND_DISPLAY
  # In the sanitizer build each program keeps every check, leaks too; only a program
  # that runs the web engine gets what the web test programs get (web_engine_asan).
  user_asan_options=${ASAN_OPTIONS:-}
}

# web_engine_asan: in the sanitizer build, the options of a program that runs the
# web engine, whose own code frees objects through a base without a virtual
# destructor (tests/sanitizers/WebEngineAsanOptions.cpp); that check cannot be kept
# to the library, so it is off. Leaks stay checked: the engine's own are suppressed
# by library (tests/sanitizers/lsan.supp).
web_engine_asan() {
  if [ -n "${user_asan_options:-}" ]; then export ASAN_OPTIONS="$user_asan_options:new_delete_type_mismatch=0"; fi
}

# start_display FOLDER [SERVER ARGUMENTS]: an Xvfb on a display number of its own
# choosing (it says which once it accepts clients), 1600x900 unless the arguments
# say otherwise; sets DISPLAY and xvfb_pid.
start_display() {
  local folder=$1 server_args=${2:-"-screen 0 1600x900x24"} number=
  : >"$folder/display"
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 $server_args -nolisten tcp -noreset 3>"$folder/display" \
    </dev/null >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    number=$(tr -dc 0-9 <"$folder/display")
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$number" ] || { cat "$folder/xvfb.log"; return 1; }
  export DISPLAY=":$number"
}

# stop_display: ends the Xvfb of start_display and waits for it, at most about 5 s.
# An Xvfb that takes the termination signal while it goes to sleep in its poll may
# sleep on with the signal noted and never look at it: it is told again, and after
# 5 s killed.
stop_display() {
  [ -n "${xvfb_pid:-}" ] || return 0
  local i
  for i in $(seq 1 25); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    [ $((i % 5)) -eq 1 ] && kill "$xvfb_pid" 2>/dev/null
    sleep 0.2
  done
  kill -0 "$xvfb_pid" 2>/dev/null && kill -9 "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  return 0
}

# window_info WINDOW: "MAPPED OVERRIDE X Y WIDTH HEIGHT" of a top-level window.
window_info() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
    /Map State:/ {m = ($NF == "IsViewable")} /Override Redirect State:/ {o = ($NF == "yes")}
    END {print m + 0, o + 0, x + 0, y + 0, w + 0, h + 0}'
}

top_windows() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'
}

# main_window PID: the largest mapped window of the process that is not a pop-up;
# sets win, win_x, win_y, win_w, win_h, or fails.
main_window() {
  local w pid mapped override x y width height best=0
  win=
  for w in $(top_windows); do
    pid=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.* = \([0-9]*\)$/\1/p')
    [ "$pid" = "$1" ] || continue
    read -r mapped override x y width height < <(window_info "$w")
    [ "$mapped" = 1 ] && [ "$override" = 0 ] || continue
    if [ $((width * height)) -gt "$best" ]; then
      best=$((width * height)); win=$w; win_x=$x; win_y=$y; win_w=$width; win_h=$height
    fi
  done
  [ -n "$win" ]
}

# mapped_tops OVERRIDE: the mapped top-level windows that are override-redirect
# (1) or not (0), one a line.
mapped_tops() {
  local w mapped override rest
  for w in $(top_windows); do
    read -r mapped override rest < <(window_info "$w")
    [ "$mapped" = 1 ] && [ "$override" = "$1" ] && echo "$w"
  done
  return 0
}

# popups: the mapped override-redirect windows (menus, lists, tips), one a line.
popups() {
  mapped_tops 1
}

shot() {
  import -window root "$1" 2>/dev/null
}

# crop FILE "X Y W H" OUT: a region of a picture of the screen, the main window's
# places made absolute.
crop() {
  local x y w h
  read -r x y w h <<<"$2"
  convert "$1" -crop "${w}x${h}+$((win_x + x))+$((win_y + y))" +repage "$3"
}

# changed_pixels A B "X Y W H": how many pixels of the region differ.
changed_pixels() {
  crop "$1" "$3" "$1.region.png" && crop "$2" "$3" "$2.region.png" || { echo 0; return; }
  compare -metric AE "$1.region.png" "$2.region.png" null: 2>&1 | sed 's/[^0-9].*//'
  rm -f "$1.region.png" "$2.region.png"
}

# changes_within BEFORE AFTER "X Y W H" MIN: shoots AFTER every half second for up
# to 6 s until more than MIN pixels of the region differ from BEFORE; sets changed
# to the last count.
changes_within() {
  for _ in $(seq 1 12); do
    sleep 0.5
    shot "$2"
    changed=$(changed_pixels "$1" "$2" "$3")
    [ "${changed:-0}" -gt "$4" ] && return 0
  done
  return 1
}

colour_count() {
  convert "$1" -format '%k' info:
}

# mean_brightness FILE: 0 (all black) to 1 (all white), in per mille.
mean_brightness() {
  convert "$1" -colorspace Gray -format '%[fx:int(mean*1000)]' info:
}

# smoothness FILE COLOUR: for each box of COLOUR (labels, grid headers: at least
# 30x12 pixels, at most 400x40) that holds text, "COLOURS INK" of its inside: text
# drawn with smoothing gives a box many colours, text drawn in two colours loses the
# thin strokes of Chinese characters at these sizes.
smoothness() {
  local box
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" \
    -define connected-components:verbose=true -connected-components 4 null: 2>/dev/null |
    awk '$NF == "srgb(255,255,255)" {split($2, g, /[x+]/); if (g[1] >= 30 && g[2] >= 12 && g[1] <= 400 && g[2] <= 40) print $2}' |
    head -n 40 |
    while read -r box; do
      convert "$1" -crop "$box" +repage -format '%k ' info:
      convert "$1" -crop "$box" +repage -fill black +opaque "$2" -fill white -opaque "$2" -negate \
        -format '%[fx:int(mean*w*h)]\n' info:
    done
}
