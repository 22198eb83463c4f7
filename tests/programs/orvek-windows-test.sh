#!/usr/bin/env bash
# Orvek's pop-up pages, its track report dialog and the dialog's drop-down list,
# worked as a dispatcher works them: make run's set-up on an Xvfb of its own with
# no window manager, real mouse and keys (lib-vehicle-windows.sh starts it).
#  - pages:   the question's page fills its dialog (the same page background at
#             its left and right edges); the two pages that pop up after the login
#             ("问题显示", "提示") are each closed by a click into the page and
#             Esc, and Alt+S opens the "系统" menu at once after each, with no
#             click into the main window; the tip's own
#             "关闭提醒" link hides it, and it stays hidden;
#  - report:  the link "导出 ... 的轨迹报表" of "事务管理" opens the dialog for the
#             link's vehicle, also after a vehicle menu of the tree was closed with
#             Esc; "报表" -> "轨迹报表" opens the same dialog twice in a row after
#             such a menu; the dialog's vehicle list, opened by its field, closes at
#             a click elsewhere in the dialog;
#  - combos:  the filters of "运营状况" drop their lists down at a click, and each
#             list closes at a click elsewhere: the grid, the tree, another filter,
#             the window's title.
# Pictures stay in BUILD_FOLDER/tests/programs/orvek-windows/.
#
# Usage: orvek-windows-test.sh BUILD_FOLDER [CHECK...]   (CHECK: pages report combos; ends
# 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: orvek-windows-test.sh BUILD_FOLDER [CHECK...]}" && pwd)
shift
bin=${ORVEK_BIN:-$build/bin}
out="$build/tests/programs/orvek-windows"

. "$here/lib-display.sh"
. "$here/lib-demo.sh"
. "$here/lib-vehicle-windows.sh"
need_tools orvek-windows-test
user_environment
# Orvek runs the web engine: its sanitizer options (web_engine_asan) hold for every
# program this check starts.
web_engine_asan

# The places, from pictures of the 1600x900 screen: both pages stand at 300,200,
# 1200x500, the tip's "关闭提醒" 45,130 into it; the toolbar's "事" at 240,44 opens
# "事务管理", whose third link "导出 ... 的轨迹报表" starts at 253,281 (left of the
# pages); "报表" at 276,11 with "轨迹报表" 24 below; the report dialog is centred,
# its vehicle field ("列表" or the preset plate) 208,34 into it, blank room at
# 397,217.
readonly ow_tip_close_x=45 ow_tip_close_y=130
readonly ow_report_field_x=208 ow_report_field_y=34 ow_report_blank_x=397 ow_report_blank_y=217

# ow_pages: the names of the pop-up pages mapped now, one a line.
ow_pages() {
  local name
  for name in "问题显示" "提示"; do vw_named_window "$name" && echo "$name"; done
  return 0
}

# ow_wait_pages SECONDS COUNT: waits until COUNT pages stand.
ow_wait_pages() {
  local until=$((SECONDS + $1))
  while [ "$(ow_pages | wc -l)" -lt "$2" ]; do
    vw_running || return 1
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.3
  done
}

# ow_keys_reach_main WHAT: Alt+S, with no click anywhere, opens the "系统" menu
# within 3 s; Esc closes it again.
ow_keys_reach_main() {
  local before
  before=$(popups)
  xdotool key alt+s
  if ! vw_new_popup "$before" 3; then
    vw_shot no-menu
    vw_verdict failed "$1: Alt+S opened no menu: the keyboard did not come back to the main window"
    return 1
  fi
  vw_shot alt-s
  xdotool key Escape
  sleep 0.5
  vw_note "$1: Alt+S opened the menu"
}

# ow_esc_front_page: a click into the page in front, then Esc; that page goes
# within 3 s and the other stays.
ow_esc_front_page() {
  local before after x y until gone
  before=$(ow_pages)
  vw_named_window "$(head -n 1 <<<"$before")" || return 1
  read -r _ _ x y _ < <(window_info "$named")
  vw_note "pages standing: $(tr '\n' ' ' <<<"$before"); a click into the front one and Esc"
  # Into the page itself, below its text.
  xdotool mousemove $((x + 150)) $((y + 150)) sleep 0.3 click 1 sleep 0.3 key Escape
  until=$((SECONDS + 3))
  while :; do
    after=$(ow_pages)
    [ "$(wc -l <<<"$after")" -lt "$(wc -l <<<"$before")" ] || [ -z "$after" ] && break
    [ "$SECONDS" -lt "$until" ] || break
    sleep 0.2
  done
  vw_shot after-esc
  gone=$(grep -vxF -f <(printf '%s\n' "$after") <<<"$before")
  if [ -z "$gone" ] || [ "$(wc -l <<<"$gone")" -ne 1 ]; then
    vw_verdict failed "Esc in the page in front closed ${gone:-nothing} (standing before: $(tr '\n' ' ' <<<"$before"))"
    return 1
  fi
  vw_note "Esc closed \"$gone\""
  ow_keys_reach_main "after Esc closed \"$gone\""
}

# ow_question_fills: the question's page, in the newest picture, fills its dialog:
# the dialog's right edge shows the same page background as its left edge, not
# the blank of a page view narrower than the dialog.
ow_question_fills() {
  local x y w h left right
  vw_named_window "问题显示" || return 0
  read -r _ _ x y w h < <(window_info "$named")
  left=$(convert "$vw_last_shot" -crop "40x40+$((x + 4))+$((y + h - 50))" +repage -scale '1x1!' -format '%[hex:p{0,0}]' info:)
  right=$(convert "$vw_last_shot" -crop "40x40+$((x + w - 44))+$((y + h - 50))" +repage -scale '1x1!' -format '%[hex:p{0,0}]' info:)
  if [ "$left" != "$right" ]; then
    vw_verdict failed "the question's page does not fill its ${w}x${h} dialog: #$left at its left edge, #$right at its right edge"
    return 1
  fi
  vw_note "the question's page fills its ${w}x${h} dialog (#$left at both edges)"
}

ow_check_pages() {
  vw_note "waiting for both pages"
  ow_wait_pages 40 2 || { vw_verdict failed "the two pages did not both pop up within 40 s"; return 1; }
  # The question's page shows as it loads, hides at the demo's first question
  # (which only arms its pop-up) and pops up at the second, some 12 s after the
  # login.
  while [ "$SECONDS" -lt $((vw_logged_in_at + 15)) ]; do sleep 0.5; done
  ow_wait_pages 10 2 || { vw_verdict failed "the question's page did not pop up again"; return 1; }
  vw_shot pages
  ow_question_fills || return 1
  ow_esc_front_page || return 1
  if vw_named_window "提示"; then
    local x y
    read -r _ _ x y _ < <(window_info "$named")
    vw_note "a click on the tip's \"关闭提醒\""
    xdotool mousemove $((x + ow_tip_close_x)) $((y + ow_tip_close_y)) sleep 0.3 click 1
    local until=$((SECONDS + 3))
    while vw_named_window "提示" && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
    vw_named_window "提示" && { vw_verdict failed "\"关闭提醒\" left the tip standing"; return 1; }
    # Hidden by its page's own link, the tip stays hidden (its next reminder is not due).
    for _ in $(seq 1 10); do
      sleep 0.5
      vw_named_window "提示" && { vw_shot tip-back; vw_verdict failed "the tip came back after \"关闭提醒\""; return 1; }
    done
    vw_note "the tip stayed hidden for 5 s after its link"
    ow_keys_reach_main "after \"关闭提醒\"" || return 1
  fi
  [ -z "$(ow_pages)" ] || ow_esc_front_page || return 1
  [ -z "$(ow_pages)" ] || { vw_verdict failed "pages still stand: $(ow_pages | tr '\n' ' ')"; return 1; }
}

# ow_report_dialog: waits for the report dialog; sets dlg_x dlg_y dlg_w dlg_h.
ow_report_dialog() {
  local until=$((SECONDS + 15))
  until vw_named_window "轨迹报表"; do
    vw_running || return 1
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.3
  done
  read -r _ _ dlg_x dlg_y dlg_w dlg_h < <(window_info "$named")
  sleep 0.5
}

# ow_dialog_shot NAME OUT: the dialog's picture (its top part: vehicle field and
# plate) saved as OUT.
ow_dialog_shot() {
  vw_shot "$1"
  convert "$vw_last_shot" -crop "${dlg_w}x60+${dlg_x}+${dlg_y}" +repage "$2"
}

ow_cancel_dialog() {
  xdotool mousemove $((dlg_x + dlg_w / 2)) $((dlg_y + dlg_h - 60)) sleep 0.2 key Escape
  local until=$((SECONDS + 5))
  while vw_named_window "轨迹报表" && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
  ! vw_named_window "轨迹报表" || { vw_verdict failed "Esc left the report dialog standing"; return 1; }
}

ow_same_pictures() {
  [ "$(compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//')" = 0 ]
}

# ow_vehicle_menu_dismissed: a right click on the first vehicle of the tree, its
# menu closed with Esc.
ow_vehicle_menu_dismissed() {
  local before
  before=$(popups)
  vw_note "a right click on the tree's first vehicle, then Esc"
  xdotool mousemove $((win_x + 100)) $((win_y + vw_tree_first_y + 2 * vw_tree_row)) sleep 0.2 click 3
  vw_new_popup "$before" 5 || { vw_verdict failed "a right click on a vehicle of the tree opened no menu"; return 1; }
  vw_shot vehicle-menu
  xdotool key Escape
  sleep 0.5
}

ow_menu_report() {
  vw_menu "报表 -> 轨迹报表" 276 24 || return 1
  ow_report_dialog || { vw_verdict failed "\"轨迹报表\" of the menu bar opened no dialog"; return 1; }
}

# ow_close_pages_by_mouse: the pages closed without the keyboard's part of the
# pages check: the question's page by Esc after a click into its page far right of
# its text, the tip by its own link.
ow_close_pages_by_mouse() {
  local x y until
  for _ in 1 2 3; do
    if vw_named_window "问题显示"; then
      read -r _ _ x y _ < <(window_info "$named")
      xdotool mousemove $((x + 1100)) $((y + 400)) sleep 0.3 click 1 sleep 0.3 key Escape
    elif vw_named_window "提示"; then
      read -r _ _ x y _ < <(window_info "$named")
      xdotool mousemove $((x + ow_tip_close_x)) $((y + ow_tip_close_y)) sleep 0.3 click 1
    else
      return 0
    fi
    until=$((SECONDS + 3))
    while vw_named_window "$(xprop -id "$named" WM_NAME | sed 's/.*= "\(.*\)"$/\1/')" && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
  done
  [ -z "$(ow_pages)" ] || { vw_verdict failed "the pages could not be closed: $(ow_pages | tr '\n' ' ')"; return 1; }
  vw_note "the pages closed"
}

ow_check_report() {
  # The pages come over what the dispatcher works on; he closes them first, once
  # the question's page has popped up for the second time (some 12 s after the
  # login), which brings the main window to the front.
  ow_wait_pages 40 2
  while [ "$SECONDS" -lt $((vw_logged_in_at + 15)) ]; do sleep 0.5; done
  ow_close_pages_by_mouse || return 1
  vw_expand 12 0 && vw_expand 32 1 || return 1
  vw_note "the toolbar's \"事\": 事务管理"
  xdotool mousemove 240 44 sleep 0.2 click 1
  sleep 6
  vw_shot affairs
  vw_note "the link \"导出 ... 的轨迹报表\""
  xdotool mousemove 253 281 sleep 0.2 click 1
  ow_report_dialog || { vw_verdict failed "the report link opened no dialog"; return 1; }
  ow_dialog_shot link-dialog "$dir/link-dialog.png"
  ow_cancel_dialog || return 1
  ow_vehicle_menu_dismissed || return 1
  xdotool mousemove 253 281 sleep 0.2 click 1
  ow_report_dialog || { vw_verdict failed "the report link opened no dialog after the menu"; return 1; }
  ow_dialog_shot link-dialog-after-menu "$dir/link-dialog-after-menu.png"
  ow_cancel_dialog || return 1
  ow_same_pictures "$dir/link-dialog.png" "$dir/link-dialog-after-menu.png" ||
    vw_verdict failed "after a vehicle menu closed with Esc the report link's dialog names another vehicle"
  vw_note "the link's dialog after the menu compared"

  ow_vehicle_menu_dismissed || return 1
  ow_menu_report || return 1
  ow_dialog_shot menu-dialog-1 "$dir/menu-dialog-1.png"
  ow_cancel_dialog || return 1
  ow_menu_report || return 1
  ow_dialog_shot menu-dialog-2 "$dir/menu-dialog-2.png"
  ow_same_pictures "$dir/menu-dialog-1.png" "$dir/menu-dialog-2.png" ||
    vw_verdict failed "\"轨迹报表\" of the menu bar opened twice in a row shows two different dialogs"
  vw_note "the menu bar's dialogs compared"

  # The vehicle list drops down from its field and closes at a click elsewhere.
  local closed="$dir/list-closed.png" open="$dir/list-open.png" after="$dir/list-after.png" region
  region="200x200+$((dlg_x + 90))+$((dlg_y + 60))"
  vw_shot list-closed
  convert "$vw_last_shot" -crop "$region" +repage "$closed"
  xdotool mousemove $((dlg_x + ow_report_field_x)) $((dlg_y + ow_report_field_y)) sleep 0.2 click 1
  sleep 1
  vw_shot list-open
  convert "$vw_last_shot" -crop "$region" +repage "$open"
  ow_same_pictures "$closed" "$open" && { vw_verdict failed "the vehicle field opened no list"; return 1; }
  xdotool mousemove $((dlg_x + ow_report_blank_x)) $((dlg_y + ow_report_blank_y)) sleep 0.2 click 1
  sleep 1
  vw_shot list-after-click
  convert "$vw_last_shot" -crop "$region" +repage "$after"
  ow_same_pictures "$closed" "$after" || vw_verdict failed "the vehicle list stayed open after a click elsewhere in the dialog"
  vw_note "the list after a click elsewhere compared"
  ow_cancel_dialog
  [ ! -s "$dir/failures" ]
}

# ow_drop_closes WHAT X Y ELSEWHERE_X ELSEWHERE_Y: the combo box at X,Y drops its
# list down at a click, and the list goes at a click at the other place.
ow_drop_closes() {
  local before until
  before=$(popups)
  xdotool mousemove "$2" "$3" sleep 0.2 click 1
  vw_new_popup "$before" 3 || { vw_shot "no-list"; vw_verdict failed "a click on $1 dropped no list down"; return 1; }
  vw_shot "$(tr ' ' - <<<"$1")-open"
  xdotool mousemove "$4" "$5" sleep 0.2 click 1
  until=$((SECONDS + 3))
  while [ "$(window_info "$popup" | cut -d' ' -f1)" = 1 ] && [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
  if [ "$(window_info "$popup" | cut -d' ' -f1)" = 1 ]; then
    vw_shot "$(tr ' ' - <<<"$1")-stays"
    vw_verdict failed "the list of $1 stayed open after a click at $4,$5"
    return 1
  fi
  vw_note "the list of $1 closed at a click at $4,$5"
}

ow_check_combos() {
  ow_wait_pages 40 2
  while [ "$SECONDS" -lt $((vw_logged_in_at + 15)) ]; do sleep 0.5; done
  ow_close_pages_by_mouse || return 1
  vw_note "the toolbar's \"营\": 运营状况"
  xdotool mousemove 114 44 sleep 0.2 click 1
  sleep 4
  vw_shot grid
  # The grid's filters at the top of "运营状况": 公司 at 314,144, 监控状态 at 657,144;
  # the grid's rows below them, the vehicle tree on the left, the menu bar.
  ow_drop_closes "公司 (the grid)" 314 144 857 550 || return 1
  ow_drop_closes "公司 (the tree)" 314 144 66 440 || return 1
  ow_drop_closes "监控状态 (公司)" 657 144 314 144 || return 1
  ow_drop_closes "监控状态 (the title)" 657 144 900 112 || return 1
  [ ! -s "$dir/failures" ]
}

# One try of a check from a fresh start, as the lib runs the leaving paths: its
# steps are the check's.
vw_path_steps() { "ow_check_$1"; }

checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(pages report combos)
rm -rf "$out"
mkdir -p "$out"
trap 'vw_stop_everything "$out"; exit 1' TERM INT
for check in "${checks[@]}"; do
  case $check in pages | report | combos) ;; *) echo "orvek-windows-test: no check $check"; exit 2 ;; esac
  (try_path "$check" "$out/$check" >"$out/$check.out" 2>&1) &
done
wait
result=0
for check in "${checks[@]}"; do
  echo "orvek-windows-test: $check: $(cat "$out/$check/result")"
  [ "$(cat "$out/$check/result")" = passed ] && continue
  result=1
  report_try "$check" "$out/$check"
done
exit $result
