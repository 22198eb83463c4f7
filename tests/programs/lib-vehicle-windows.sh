# Sourced by vehicle-windows-test.sh and vehicle-windows-stress.sh (after
# lib-display.sh and lib-demo.sh): Orvek from make run's set-up on a display of its
# own, vehicle windows opened as a dispatcher opens them (double clicks on vehicles
# in the "车辆分类" tree), then one way of leaving them taken by the mouse: the exit,
# the windows' close boxes, "关闭全部窗口", "断开连接", "切换用户", a server that goes
# away for good. Bash.
#
# try_path PATH FOLDER runs one try in FOLDER and writes its verdict to
# FOLDER/result: "passed", "hung: ...", "crashed: ..." or "failed: ..." (a step
# that did not happen while the program answered). FOLDER keeps the steps, the
# failures, the program's output and log, the pictures, and for a hang the
# threads' stacks (when gdb is there). The caller sets bin and here; STACKS=0
# leaves the stacks of a hang out, CORES=1 keeps the core of a crash.
#
# The places, from pictures of the main window (1600x900 at 0,0 without a window
# manager; everything relative to it):
#  - the tree's rows are 19 pixels apart, the first company's "+" at 12,134, a
#    team's "+" 20 pixels further right; the first company's first team holds
#    eight vehicles, its second team more;
#  - the menu titles lie at y 11, "系统" at x 28, "窗口" at x 189; an item's text
#    starts 44 pixels into its menu, its row so far below the menu's top edge:
#    "连接网络" 24, "断开连接" 43, "切换用户" 142, "退出" 169; "关闭全部窗口" 192;
#  - the windows' tabs run from the left along y 64 to 90, each new one at the right;
#  - "设置" at x 134, its "监控窗口数" 40 down, whose submenu holds "十六窗口" 89 down;
#  - the window in front has the one blue title bar, its close box 13 pixels in
#    from the bar's right end;
#  - "切换用户" shows its dialog in the middle of the screen: the password box at
#    182,187 of the dialog, "登录" at 71,288.
# Every wait has a bound and ends as soon as what it waits for is on the screen.

readonly vw_tree_first_y=134 vw_tree_row=19
readonly vw_menu_system=28 vw_menu_window=189
readonly vw_item_connect=24 vw_item_disconnect=43 vw_item_switch_user=142 vw_item_exit=169 vw_item_close_all=192

# ---- notes of one try ----

vw_fail() {
  echo "$*" >>"$dir/failures"
}

vw_note() {
  echo "$(date +%T) $*" >>"$dir/steps"
}

vw_shot_count=0
# vw_shot NAME: a picture of the screen, numbered in the order taken; its path in
# vw_last_shot.
vw_shot() {
  vw_shot_count=$((vw_shot_count + 1))
  vw_last_shot="$dir/shot-$(printf %03d $vw_shot_count)-$1.png"
  shot "$vw_last_shot"
}

# vw_verdict WORD TEXT: the try's outcome, the first one said counts.
vw_verdict() {
  [ -s "$dir/result" ] || echo "$1: $2" >"$dir/result"
  vw_fail "$2"
}

# vw_running: the program still runs; once it has ended its status is in vw_status.
vw_running() {
  [ -n "${vw_status:-}" ] && return 1
  kill -0 "$pid" 2>/dev/null && return 0
  wait "$pid"
  vw_status=$?
  vw_note "it ended, status $vw_status"
  return 1
}

# vw_status_text: how the program ended, in words.
vw_status_text() {
  if grep -q 'ERROR: AddressSanitizer\|runtime error:' "$dir/output.txt" 2>/dev/null; then
    echo "a sanitizer report ($(grep -m1 -o 'ERROR: AddressSanitizer: [a-z-]*\|runtime error: .*' "$dir/output.txt")), status $vw_status"
  elif [ "$vw_status" -gt 128 ]; then
    echo "killed by signal $((vw_status - 128)) ($(kill -l $((vw_status - 128)) 2>/dev/null))"
  else
    echo "status $vw_status"
  fi
}

# vw_ended_early WHAT: the program ended where it should still run.
vw_ended_early() {
  vw_verdict crashed "$1: it ended, $(vw_status_text)"
}

# vw_hung WHAT: the program runs but does not answer; the stacks of its threads.
vw_hung() {
  vw_verdict hung "$1"
  [ "${STACKS:-1}" = 1 ] && command -v gdb >/dev/null || return 0
  timeout 120 gdb -p "$pid" -batch -ex "thread apply all bt" >"$dir/stacks.txt" 2>&1
  vw_note "the threads' stacks are in stacks.txt"
}

# ---- what is on the screen ----

# vw_ink "X Y W H": how many dark pixels (text) the region of the newest picture
# holds.
vw_ink() {
  crop "$vw_last_shot" "$1" "$dir/ink.png" || { echo 0; return; }
  convert "$dir/ink.png" -colorspace Gray -threshold 40% -negate -format '%[fx:int(mean*w*h)]' info:
  rm -f "$dir/ink.png"
}

# vw_tabs_end: the right end of the row of tabs in the newest picture, 0 with none.
vw_tabs_end() {
  crop "$vw_last_shot" "0 64 $win_w 26" "$dir/tabs.png" || { echo 0; return; }
  # The bounding box of what is not the bar's own grey: "WxH+X+Y".
  convert "$dir/tabs.png" -fuzz 10% -trim -format '%@\n' info: 2>/dev/null |
    awk -F'[x+]' '{ print ($1 > 1 ? $3 + $1 : 0) }'
  rm -f "$dir/tabs.png"
}

# vw_wait_for SECONDS NAME TEST...: takes pictures until the test (run after each)
# holds; fails at the bound or when the program ends.
vw_wait_for() {
  local until=$((SECONDS + $1)) name=$2
  shift 2
  while :; do
    vw_running || return 1
    vw_shot "$name"
    "$@" && return 0
    [ "$SECONDS" -lt "$until" ] || return 1
    rm -f "$vw_last_shot"
    sleep 0.3
  done
}

vw_has_ink() { [ "$(vw_ink "$1")" -gt "$2" ]; }
# vw_coloured "X Y W H": the region of the newest picture is coloured (toolbar
# buttons are grey while disabled), mean saturation above 0.2.
vw_coloured() {
  crop "$vw_last_shot" "$1" "$dir/colour.png" || return 1
  local saturation
  saturation=$(convert "$dir/colour.png" -colorspace HSL -channel G -separate -format '%[fx:int(mean*1000)]' info:)
  rm -f "$dir/colour.png"
  [ "${saturation:-0}" -gt 200 ]
}
vw_tabs_past() { [ "$(vw_tabs_end)" -gt "$1" ]; }
vw_tabs_before() { [ "$(vw_tabs_end)" -lt "$1" ]; }

# vw_new_popup BEFORE SECONDS: waits for a mapped pop-up that is not in BEFORE;
# sets popup, popup_x, popup_y.
vw_new_popup() {
  local before=$1 until=$((SECONDS + $2)) w
  while :; do
    for w in $(popups); do
      grep -qx "$w" <<<"$before" && continue
      popup=$w
      read -r _ _ popup_x popup_y _ < <(window_info "$w")
      return 0
    done
    [ "$SECONDS" -lt "$until" ] || return 1
    vw_running || return 1
    sleep 0.2
  done
}

# vw_named_window NAME: sets named to a mapped top-level window of the program
# whose title is NAME.
vw_named_window() {
  local w mapped override
  for w in $(top_windows); do
    xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q " = $pid\$" || continue
    read -r mapped override _ < <(window_info "$w")
    [ "$mapped" = 1 ] && [ "$override" = 0 ] || continue
    xprop -id "$w" WM_NAME 2>/dev/null | grep -qF "\"$1\"" || continue
    named=$w
    return 0
  done
  return 1
}

# vw_is_page WINDOW: the window is one of the platform's pop-up pages ("问题显示",
# "提示"), which the demo user's rights bring a few seconds after every login and
# after a lost link.
vw_is_page() {
  local name
  name=$(xprop -id "$1" WM_NAME 2>/dev/null)
  [[ $name == *'"问题显示"'* || $name == *'"提示"'* ]]
}

# vw_program_windows: the program's mapped top-level windows, one a line.
vw_program_windows() {
  local w mapped override
  for w in $(top_windows); do
    xprop -id "$w" _NET_WM_PID 2>/dev/null | grep -q " = $pid\$" || continue
    read -r mapped override _ < <(window_info "$w")
    [ "$mapped" = 1 ] && [ "$override" = 0 ] && echo "$w"
  done
  return 0
}

# ---- what the dispatcher does ----

# vw_start: Orvek as make run starts it, on a display of its own, from a copy of
# the program folder with stand-ins of its own; its main window and the vehicle
# tree's four companies on the screen.
vw_start() {
  : >"$dir/failures"
  : >"$dir/steps"
  start_display "$dir" || { vw_verdict failed "Xvfb did not start"; return 1; }
  echo "$xvfb_pid" >"$dir/display-pid"
  mkdir -m 700 "$dir/run" "$dir/config"
  export XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/config"
  if ! demo_folder_start "$dir" || [ ! -s "$dir/orvek-command" ]; then
    vw_verdict failed "the stand-ins did not start: $(tail -n 5 "$dir/stand-ins.out")"
    return 1
  fi
  app="$dir/app"
  echo "$app/log/Orvek.log" >"$dir/log-file"
  vw_note "start: $(cat "$dir/orvek-command")"
  # CORES=1 lets a crash leave its core in the program folder (the system's
  # core_pattern permitting), kept with the try.
  (cd "$app" && { [ "${CORES:-0}" = 1 ] && ulimit -c unlimited; eval "exec $(cat "$dir/orvek-command")"; }) \
    </dev/null >"$dir/output.txt" 2>&1 &
  pid=$!
  vw_status=
  echo "$pid" >"$dir/pid"
  local until=$((SECONDS + 90))
  until main_window "$pid" && [ "$win_w" -ge 1000 ]; do
    vw_running || { vw_ended_early "before its main window was mapped"; return 1; }
    [ "$SECONDS" -lt "$until" ] || { vw_verdict failed "no main window within 90 s"; return 1; }
    sleep 0.3
  done
  vw_note "main window $win ${win_w}x${win_h}+$win_x+$win_y"
  # The login done and the vehicle list in: the toolbar's buttons, grey until then,
  # take their colours, and within 30 s more the tree shows its fourth company.
  vw_wait_for 90 logged-in vw_coloured "15 30 200 30" || {
    vw_running || { vw_ended_early "before the vehicle list came"; return 1; }
    vw_verdict failed "the toolbar stayed grey (no vehicle list) for 90 s"
    return 1
  }
  # The tree draws its changes at a pace, and the first page's engine may hold the
  # interface thread a while: its companies may show a moment after the colours.
  local fourth="18 $((vw_tree_first_y + 3 * vw_tree_row - 7)) 100 14" coloured_ms
  coloured_ms=$(date +%s%3N)
  if ! vw_has_ink "$fourth" 40; then
    vw_wait_for 30 companies vw_has_ink "$fourth" 40 || {
      vw_running || { vw_ended_early "before the tree showed its companies"; return 1; }
      vw_verdict failed "the vehicle list came, but the tree shows no fourth company"
      return 1
    }
    vw_note "the tree showed its companies $(($(date +%s%3N) - coloured_ms)) ms after the toolbar's colours"
  fi
  vw_note "logged in: the toolbar is coloured, the tree shows its companies"
  vw_logged_in_at=$SECONDS
}

# vw_expand X ROW: a click on a node's "+" at X in the tree's row ROW (0 the first);
# its first child's row fills.
vw_expand() {
  local y=$((vw_tree_first_y + $2 * vw_tree_row))
  vw_note "a click on the \"+\" of the tree's row $2"
  xdotool mousemove $((win_x + $1)) $((win_y + y)) sleep 0.2 click 1
  vw_wait_for 30 expanded vw_has_ink "$(($1 + 22)) $((y + vw_tree_row - 7)) 90 14" 20 && return 0
  vw_running || { vw_ended_early "after the click on a \"+\" of the tree"; return 1; }
  vw_verdict failed "a click on the \"+\" of the tree's row $2 opened nothing"
  return 1
}

# vw_map_drawn: the window in front shows its map in the newest picture: the strip
# under its title bar (above where the tip dialogs stand) is mostly the ground
# colour of the tile stand-in's streets and blocks, #F2EFE9, where the page's own
# ground before the tiles is #E8E4DC.
vw_map_drawn() {
  [ "$(vw_colour_share "240 125 $((win_w - 260)) 70" '#F2EFE9')" -gt 300 ]
}

# vw_colour_share "X Y W H" COLOUR: how many pixels in a thousand of the region of
# the newest picture are of the colour (0 when it cannot be read).
vw_colour_share() {
  local share
  crop "$vw_last_shot" "$1" "$dir/share.png" || { echo 0; return; }
  share=$(convert "$dir/share.png" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*1000)]' info:)
  rm -f "$dir/share.png"
  echo "${share:-0}"
}

# The places of the vehicle windows' tabs in the row of tabs, "FROM TO" each.
vw_tab_ends=()

# vw_open_vehicle ROW: a double click on the vehicle in the tree's row ROW; a new
# tab comes at the right of the row of tabs and the new window shows its map, as a
# dispatcher sees it before going on.
vw_open_vehicle() {
  local y=$((vw_tree_first_y + $1 * vw_tree_row)) end
  vw_shot before-open
  end=$(vw_tabs_end)
  vw_note "a double click on the vehicle in the tree's row $1 (the tabs end at $end)"
  xdotool mousemove $((win_x + 100)) $((win_y + y)) sleep 0.2 click --repeat 2 --delay 80 1
  if ! vw_wait_for 40 opened vw_tabs_past $((end + 30)); then
    vw_running || { vw_ended_early "while a vehicle window opened"; return 1; }
    vw_verdict failed "a double click on the vehicle in the tree's row $1 opened no window within 40 s"
    return 1
  fi
  vw_wait_for 40 map vw_map_drawn && { vw_tab_ends+=("$end $(vw_tabs_end)"); return 0; }
  vw_running || { vw_ended_early "while a vehicle window loaded its map"; return 1; }
  vw_verdict failed "the vehicle window of the tree's row $1 showed no map within 40 s"
  return 1
}

# vw_tab_selected FROM TO: the tab between these places of the row of tabs is the
# chosen one in the newest picture: white, where the others are grey.
vw_tab_selected() {
  [ "$(vw_colour_share "$(($1 + 6)) 66 $(($2 - $1 - 12)) 20" white)" -gt 200 ]
}

# vw_look_at_each: the vehicle windows brought in front one after the other by
# their tabs, each until it shows its map, as a dispatcher looks at the vehicles
# he has opened.
vw_look_at_each() {
  local tab from to
  for tab in "${vw_tab_ends[@]}"; do
    read -r from to <<<"$tab"
    vw_note "a click on the tab from $from to $to"
    xdotool mousemove $((win_x + (from + to) / 2)) $((win_y + 77)) sleep 0.2 click 1
    if vw_wait_for 20 tab vw_tab_selected "$from" "$to" && vw_wait_for 40 map vw_map_drawn; then continue; fi
    vw_running || { vw_ended_early "while a vehicle window came in front"; return 1; }
    vw_verdict failed "the tab from $from to $to did not bring its window in front with its map"
    return 1
  done
}

# vw_open_vehicles COUNT: the first company and its first team opened, then COUNT
# vehicle windows (up to eight of the first team, the rest from the second), then
# each looked at.
vw_open_vehicles() {
  local n
  vw_tab_ends=()
  vw_expand 12 0 && vw_expand 32 1 || return 1
  for n in $(seq 0 $(($1 - 1))); do
    if [ "$n" -eq 8 ]; then vw_expand 32 10 || return 1; fi
    if [ "$n" -lt 8 ]; then vw_open_vehicle $((2 + n)) || return 1
    else vw_open_vehicle $((11 + n - 8)) || return 1; fi
  done
  vw_note "$1 vehicle windows open"
  vw_look_at_each
  vw_after_question
}

# vw_after_question: the demo's question pops its page up once, some 12 s after the
# login, and brings the frame to the front, which closes an open menu: the dispatcher
# goes on to the menus once it has come (25 s after the login at most).
vw_after_question() {
  local until=$((vw_logged_in_at + 25)) named
  while [ "$SECONDS" -lt "$until" ]; do
    if vw_named_window "问题显示"; then
      sleep 1
      vw_note "the question's page has popped up"
      return 0
    fi
    vw_running || return 0
    sleep 0.3
  done
  vw_note "no question's page popped up"
}

# vw_menu WHAT TITLE_X ITEM_Y: a click on a menu's title, then on its item. A pop-up
# page that comes up brings the frame to the front and so closes an open menu, as
# it would under any window manager: a menu gone before its item is clicked is
# opened again (three times at most).
vw_menu() {
  local before try
  for try in 1 2 3; do
    local until=$((SECONDS + 30)) opened=
    while [ "$SECONDS" -lt "$until" ]; do
      before=$(popups)
      vw_note "$1: a click on the menu title at x $2"
      xdotool mousemove $((win_x + $2)) $((win_y + 11)) sleep 0.2 click 1
      if vw_new_popup "$before" 5; then opened=1; break; fi
      vw_running || { vw_ended_early "$1: the menu did not open"; return 1; }
    done
    if [ -z "$opened" ]; then
      vw_hung "$1: clicks on the menu bar opened no menu within 30 s"
      return 1
    fi
    vw_shot menu
    xdotool mousemove $((popup_x + 44)) $((popup_y + $3)) sleep 0.3
    if popups | grep -qx "$popup"; then
      vw_note "$1: menu $popup at $popup_x,$popup_y, a click on its item at $3"
      xdotool click 1
      return 0
    fi
    vw_note "$1: the menu closed before its item was clicked (a pop-up page came up?)"
  done
  vw_verdict failed "$1: the menu closed three times before its item could be clicked"
  return 1
}

# vw_answers WHAT SECONDS [ITEM_Y]: the main window answers the mouse and the keys:
# a click on "系统" opens its menu (with the item at ITEM_Y enabled, when given: the
# command's effect is through), Escape closes it, Alt+S opens it again.
vw_answers() {
  local what=$1 until=$((SECONDS + $2)) item=${3:-} before enabled= opened=
  vw_note "$what: does the window answer?"
  while :; do
    vw_running || { vw_ended_early "$what"; return 1; }
    before=$(popups)
    xdotool mousemove $((win_x + vw_menu_system)) $((win_y + 11)) sleep 0.2 click 1
    if vw_new_popup "$before" 5; then
      opened=1
      vw_shot answer-menu
      if [ -z "$item" ] || [ "$(vw_ink "$((popup_x - win_x + 20)) $((popup_y - win_y + item - 8)) 100 16")" -gt 60 ]; then
        enabled=1
      fi
      xdotool key Escape
      local gone=$((SECONDS + 5))
      while popups | grep -qx "$popup" && [ "$SECONDS" -lt "$gone" ]; do sleep 0.2; done
      [ -n "$enabled" ] && break
    fi
    if [ "$SECONDS" -ge "$until" ]; then
      vw_running || { vw_ended_early "$what"; return 1; }
      if [ -n "$opened" ]; then
        vw_verdict failed "$what: the menu opens, but its item at $item stayed disabled for $2 s"
      else
        vw_hung "$what: a click on \"系统\" opened no menu within $2 s"
      fi
      return 1
    fi
    sleep 0.5
  done
  if popups | grep -qx "$popup"; then
    vw_hung "$what: Escape did not close the menu"
    return 1
  fi
  # A click on the status bar's first pane first, as a user clicks into the window
  # he types to: the tip dialogs are windows of their own that may hold the keys.
  before=$(popups)
  xdotool mousemove $((win_x + 100)) $((win_y + win_h - 10)) sleep 0.2 click 1 sleep 0.3 key alt+s
  if ! vw_new_popup "$before" 10; then
    vw_running || { vw_ended_early "$what"; return 1; }
    vw_hung "$what: Alt+S opened no menu within 10 s"
    return 1
  fi
  xdotool key Escape
  vw_note "$what: the window answers"
}

# vw_exit WHAT: "系统" -> "退出" by the mouse; Orvek ends with status 0 within 20 s
# and writes config.dat on the way.
vw_exit() {
  local what=$1 written_before written_after until
  written_before=$(stat -c %.9Y "$app/config.dat" 2>/dev/null)
  vw_menu "$what: 退出" "$vw_menu_system" "$vw_item_exit" || return 1
  until=$((SECONDS + 20))
  while vw_running && [ "$SECONDS" -lt "$until" ]; do sleep 0.3; done
  if vw_running; then
    vw_shot still-running
    vw_hung "$what: \"退出\": still running 20 s later"
    return 1
  fi
  [ "$vw_status" -eq 0 ] || { vw_verdict crashed "$what: \"退出\" ended it with $(vw_status_text)"; return 1; }
  written_after=$(stat -c %.9Y "$app/config.dat" 2>/dev/null)
  if [ -z "$written_after" ] || [ "$written_after" = "$written_before" ]; then
    vw_verdict failed "$what: \"退出\" did not write config.dat"
    return 1
  fi
  vw_note "$what: it ended with status 0 and wrote config.dat"
}

# vw_front_bar: the title bar of the window in front in the newest picture, the
# one blue bar, as bar_x bar_y bar_w bar_h; its close box lies 13 pixels in from
# its right end, in its middle.
vw_front_bar() {
  local box
  box=$(convert "$vw_last_shot" -fuzz 12% -fill black +opaque 'srgb(50,148,208)' -fill white -opaque 'srgb(50,148,208)' \
    -define connected-components:verbose=true -connected-components 4 null: 2>/dev/null |
    awk '$NF ~ /255/ {split($2, g, /[x+]/); if (g[1] >= 60 && g[2] >= 15 && g[2] <= 30 && g[1] > w) {w = g[1]; b = $2}} END {print b}')
  [ -n "$box" ] || return 1
  IFS='x+' read -r bar_w bar_h bar_x bar_y <<<"$box"
  bar_x=$((bar_x - win_x)) bar_y=$((bar_y - win_y))
}

# vw_front_maximized: the window in front fills the workspace (its bar runs from
# the tree's edge to the right end of the screen).
vw_front_maximized() {
  vw_front_bar && [ "$bar_w" -ge $((win_w - 260)) ]
}

# vw_close_each: the vehicle windows closed one by one, the newest first: each
# brought in front by its tab and closed by its close box; its tab goes. Once the
# first has gone the others stand side by side, some reaching past the screen or
# under the tip dialogs: a double click on the visible part of the title bar of
# one that does not fill the workspace makes it do so first, as a dispatcher does
# to reach its close box.
vw_close_each() {
  local n from to
  for n in $(seq $((${#vw_tab_ends[@]} - 1)) -1 0); do
    read -r from to <<<"${vw_tab_ends[$n]}"
    vw_note "a click on the tab from $from to $to"
    xdotool mousemove $((win_x + (from + to) / 2)) $((win_y + 77)) sleep 0.2 click 1
    if ! vw_wait_for 20 tab vw_tab_selected "$from" "$to"; then
      vw_running || { vw_ended_early "while a vehicle window came in front"; return 1; }
      vw_answers "the tab from $from to $to" 10 || return 1
      vw_verdict failed "the tab from $from to $to did not bring its window in front"
      return 1
    fi
    vw_front_bar || { vw_verdict failed "the window in front shows no title bar"; return 1; }
    if ! vw_front_maximized; then
      vw_note "its title bar shows at ${bar_w}x$bar_h+$bar_x+$bar_y: a double click on it"
      xdotool mousemove $((win_x + bar_x + bar_w / 2)) $((win_y + bar_y + bar_h / 2)) sleep 0.2 click --repeat 2 --delay 80 1
      vw_wait_for 20 maximized vw_front_maximized || {
        vw_running || { vw_ended_early "after a double click on a title bar"; return 1; }
        vw_verdict failed "a double click on the title bar did not make the window fill the workspace"
        return 1
      }
    fi
    vw_note "a click on its close box at $((bar_x + bar_w - 13)),$((bar_y + bar_h / 2))"
    xdotool mousemove $((win_x + bar_x + bar_w - 13)) $((win_y + bar_y + bar_h / 2)) sleep 0.2 click 1
    vw_wait_for 20 closed vw_tabs_before $((to - 30)) && continue
    vw_running || { vw_ended_early "after the close box of the tab from $from to $to"; return 1; }
    vw_answers "after the close box of the tab from $from to $to" 10 || return 1
    vw_verdict failed "the close box of the tab from $from to $to left its tab"
    return 1
  done
}

# vw_sixteen_windows: "设置" -> "监控窗口数" -> "十六窗口", so that more than four
# vehicle windows stay open (the submenu opens when the pointer rests on its item).
vw_sixteen_windows() {
  local before
  vw_menu "监控窗口数" 134 40 || return 1
  before=$popup
  if ! vw_new_popup "$before" 10; then
    vw_verdict failed "\"监控窗口数\" opened no submenu"
    return 1
  fi
  vw_shot submenu
  vw_note "its submenu $popup at $popup_x,$popup_y: a click on \"十六窗口\""
  xdotool mousemove $((popup_x + 44)) $((popup_y + 89)) sleep 0.3 click 1
  # It asks whether to log in again for the new number to hold now: "重新登录"
  # (the first button, at a third of the dialog's width, three quarters down).
  local until=$((SECONDS + 20)) x y w h
  until vw_named_window "提示信息"; do
    vw_running || { vw_ended_early "after \"十六窗口\""; return 1; }
    [ "$SECONDS" -lt "$until" ] || { vw_verdict failed "\"十六窗口\" asked nothing within 20 s"; return 1; }
    sleep 0.3
  done
  read -r _ _ x y w h < <(window_info "$named")
  vw_shot wnd-count-prompt
  vw_note "the dialog $named ${w}x$h+$x+$y: a click on \"重新登录\""
  xdotool mousemove $((x + w * 67 / 200)) $((y + h * 52 / 70)) sleep 0.2 click 1
  until=$((SECONDS + 20))
  while vw_named_window "提示信息"; do
    vw_running || { vw_ended_early "after \"重新登录\""; return 1; }
    [ "$SECONDS" -lt "$until" ] || { vw_hung "\"重新登录\": the dialog still stands 20 s later"; return 1; }
    sleep 0.3
  done
}

# vw_close_all: "窗口" -> "关闭全部窗口"; every tab goes.
vw_close_all() {
  vw_menu "关闭全部窗口" "$vw_menu_window" "$vw_item_close_all" || return 1
  vw_wait_for 20 closed-all vw_tabs_before 10 && return 0
  vw_running || { vw_ended_early "after \"关闭全部窗口\""; return 1; }
  vw_answers "after \"关闭全部窗口\"" 10 || return 1
  vw_verdict failed "\"关闭全部窗口\" left tabs"
  return 1
}

# vw_switch_user: "系统" -> "切换用户", the demo user's password typed, "登录"
# clicked; the dialog goes.
vw_switch_user() {
  local until x y
  vw_menu "切换用户" "$vw_menu_system" "$vw_item_switch_user" || return 1
  until=$((SECONDS + 20))
  until vw_named_window "切换用户"; do
    vw_running || { vw_ended_early "\"切换用户\""; return 1; }
    [ "$SECONDS" -lt "$until" ] || { vw_answers "\"切换用户\" showed no dialog" 5 && vw_verdict failed "\"切换用户\" showed no dialog within 20 s"; return 1; }
    sleep 0.3
  done
  read -r _ _ x y _ < <(window_info "$named")
  vw_shot switch-user
  vw_note "the dialog $named at $x,$y: the password typed, \"登录\" clicked"
  xdotool mousemove $((x + 182)) $((y + 187)) sleep 0.2 click 1 sleep 0.2 key ctrl+a type --delay 50 admin
  xdotool mousemove $((x + 71)) $((y + 288)) sleep 0.2 click 1
  until=$((SECONDS + 30))
  while vw_named_window "切换用户"; do
    vw_running || { vw_ended_early "after \"登录\" in \"切换用户\""; return 1; }
    if [ "$SECONDS" -ge "$until" ]; then
      vw_shot switch-user-stays
      vw_hung "\"登录\" in \"切换用户\": the dialog still stands 30 s later"
      return 1
    fi
    sleep 0.3
  done
  vw_note "the dialog went"
}

# vw_server_gone: the simulator stopped for good; the frame tries again, gives up
# and says so in a message box, which Enter closes.
vw_server_gone() {
  local sim before until w
  read -r sim _ <"$dir/stand-in-pids"
  before=$(vw_program_windows)
  vw_note "the simulator ($sim) stopped"
  kill "$sim"
  until=$((SECONDS + 90))
  while :; do
    vw_running || { vw_ended_early "after the server went away"; return 1; }
    for w in $(vw_program_windows); do
      grep -qx "$w" <<<"$before" && continue
      # A pop-up page that came meanwhile is not the frame's message.
      vw_is_page "$w" && continue
      vw_shot gave-up
      vw_note "a window of its own: $w $(xprop -id "$w" WM_NAME 2>/dev/null)"
      read -r _ _ x y _ < <(window_info "$w")
      xdotool mousemove $((x + 20)) $((y + 20)) sleep 0.2 key Return
      local gone=$((SECONDS + 20))
      while vw_program_windows | grep -qx "$w"; do
        vw_running || { vw_ended_early "after Enter on its message"; return 1; }
        [ "$SECONDS" -lt "$gone" ] || { vw_hung "Enter on its message: the message still stands 20 s later"; return 1; }
        sleep 0.3
      done
      return 0
    done
    if [ "$SECONDS" -ge "$until" ]; then
      vw_shot no-message
      vw_answers "the server gone for 90 s, no message" 10 &&
        vw_verdict failed "the server gone for 90 s: the frame did not say it gave up"
      return 1
    fi
    sleep 0.5
  done
}

# ---- the paths ----

readonly vw_paths="exit close-each close-all disconnect switch-user server-gone"

vw_path_text() {
  case $1 in
  exit) echo "\"退出\" with four vehicle windows" ;;
  close-each) echo "four vehicle windows closed by their close boxes, then \"退出\"" ;;
  close-all) echo "\"关闭全部窗口\" with ten vehicle windows, then \"退出\"" ;;
  disconnect) echo "\"断开连接\" with four vehicle windows, then \"退出\"" ;;
  switch-user) echo "\"切换用户\" (admin again) with four vehicle windows, then \"退出\"" ;;
  server-gone) echo "the server gone for good with four vehicle windows, then \"退出\"" ;;
  esac
}

vw_path_steps() {
  case $1 in
  exit) vw_open_vehicles 4 && vw_exit "four vehicle windows" ;;
  close-each) vw_open_vehicles 4 && vw_close_each && vw_answers "the four closed" 30 &&
    vw_exit "the four closed by their close boxes" ;;
  close-all) vw_sixteen_windows && vw_open_vehicles 10 && vw_close_all && vw_answers "after \"关闭全部窗口\"" 30 &&
    vw_exit "after \"关闭全部窗口\"" ;;
  disconnect) vw_open_vehicles 4 && vw_menu "断开连接" "$vw_menu_system" "$vw_item_disconnect" &&
    vw_answers "after \"断开连接\"" 30 "$vw_item_connect" && vw_exit "disconnected" ;;
  switch-user) vw_open_vehicles 4 && vw_switch_user &&
    vw_answers "logged in again" 30 "$vw_item_disconnect" && vw_exit "logged in again" ;;
  server-gone) vw_open_vehicles 4 && vw_server_gone &&
    vw_answers "after the server went away" 30 "$vw_item_connect" && vw_exit "the server gone" ;;
  esac
}

# try_path PATH FOLDER: one try of the path from a fresh start.
try_path() {
  dir=$2
  mkdir -p "$dir"
  rm -f "$dir/result"
  if vw_start && vw_path_steps "$1"; then
    echo "passed" >"$dir/result"
  fi
  [ -s "$dir/result" ] || echo "failed: $(head -n 1 "$dir/failures")" >"$dir/result"
  if [ -n "${pid:-}" ] && vw_running; then
    kill "$pid" 2>/dev/null
    local until=$((SECONDS + 5))
    while vw_running && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
    vw_running && kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  demo_folder_stop "$dir"
  stop_display
  wait 2>/dev/null
  local log
  log=$(cat "$dir/log-file" 2>/dev/null)
  [ -f "$log" ] && cp "$log" "$dir/"
  local core
  for core in "$dir"/app/core*; do [ -f "$core" ] && mv "$core" "$dir/"; done
  # The copy of the program folder is links to the build's files.
  rm -rf "$dir/app" "$dir/run" "$dir/config"
}

# report_try PATH FOLDER: a failed try told: what went wrong, the steps, the
# program's output and log, the threads' stacks, where the pictures are.
report_try() {
  local dir=$2
  echo "  $1, $(basename "$dir"): $(cat "$dir/result")"
  sed 's/^/    - /' "$dir/failures"
  echo "    steps:"
  sed 's/^/      /' "$dir/steps"
  echo "    its output (last 30 lines):"
  tail -n 30 "$dir/output.txt" 2>/dev/null | sed 's/^/      | /'
  if [ -f "$dir/Orvek.log" ]; then
    echo "    its log Orvek.log (last 25 lines):"
    tail -n 25 "$dir/Orvek.log" | sed 's/^/      | /'
  fi
  if [ -s "$dir/stacks.txt" ]; then
    echo "    the stacks of its threads that wait (the suite's frames; all in $dir/stacks.txt):"
    awk '/^Thread /{head = $0; n = 0; keep = 0; next}
         /SendMessage|JoinParseThread|WaitServingSends|CallPageFunction/ {keep = 1}
         /^#/ && / at \.\.\// { frames[++n] = $0 }
         /^$/ { if (keep) { print head; for (i = 1; i <= n && i <= 40; i++) print frames[i] } keep = 0; n = 0 }
         END { if (keep) { print head; for (i = 1; i <= n && i <= 40; i++) print frames[i] } }' "$dir/stacks.txt" |
      sed -e 's/ (this=[^)]*)//' -e 's/^/      /'
  fi
  echo "    pictures: $dir/shot-*.png, the last $(ls "$dir"/shot-*.png 2>/dev/null | tail -n 1)"
}

# ---- many tries ----

# vw_check_paths NAME PATH[:TRIES]...: ends the calling script with 2 on a path it
# does not know or tries that are not a number.
vw_check_paths() {
  local name=$1 item path tries
  shift
  for item in "$@"; do
    path=$(vw_item_path "$item") tries=$(vw_item_tries "$item" 1)
    grep -qw -- "$path" <<<"$vw_paths" || { echo "$name: no path $path (of: $vw_paths)"; exit 2; }
    [[ $tries =~ ^[1-9][0-9]*$ ]] || { echo "$name: $item: the tries are a number"; exit 2; }
  done
}

# vw_stop_everything OUT: stopped from outside (a time-out), nothing a try in OUT
# started stays behind.
vw_stop_everything() {
  local f p
  for f in "$1"/*/pid "$1"/*/stand-in-pids "$1"/*/display-pid; do
    for p in $(cat "$f" 2>/dev/null); do kill "$p" 2>/dev/null; done
  done
  for f in "$1"/*/stand-in-work; do [ -s "$f" ] && rm -rf "$(cat "$f")"; done
  return 0
}

# A path as the scripts take it, PATH or PATH:TRIES; the tries default to TRIES.
vw_item_path() { echo "${1%%:*}"; }
vw_item_tries() { case $1 in *:*) echo "${1#*:}" ;; *) echo "$2" ;; esac; }

# run_tries OUT JOBS TRIES PATH[:TRIES]...: each path tried so many times, each try
# in OUT/PATH-N on a display of its own, JOBS tries at a time (the paths taken in
# turn, so that a slow machine spreads them alike and the first path's tries start
# first).
run_tries() {
  local out=$1 jobs=$2 tries=$3 n item path running=0 most=0
  shift 3
  for item in "$@"; do
    n=$(vw_item_tries "$item" "$tries")
    [ "$n" -gt "$most" ] && most=$n
  done
  for n in $(seq 1 "$most"); do
    for item in "$@"; do
      [ "$(vw_item_tries "$item" "$tries")" -ge "$n" ] || continue
      path=$(vw_item_path "$item")
      if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
      fi
      (try_path "$path" "$out/$path-$n" >"$out/$path-$n.out" 2>&1) &
      running=$((running + 1))
    done
  done
  wait
}

# tally OUT PATH TRIES: "PASSED HUNG CRASHED FAILED" of the path's tries.
tally() {
  local n result passed=0 hung=0 crashed=0 failed=0
  for n in $(seq 1 "$3"); do
    result=$(cat "$1/$2-$n/result" 2>/dev/null)
    case $result in
    passed) passed=$((passed + 1)) ;;
    hung:*) hung=$((hung + 1)) ;;
    crashed:*) crashed=$((crashed + 1)) ;;
    *) failed=$((failed + 1)) ;;
    esac
  done
  echo "$passed $hung $crashed $failed"
}
