#!/usr/bin/env bash
# Pandrel as its user edits a shape, with the real mouse and keys of a display
# server (no window manager), against make run's area service: a rectangle drawn
# with "画矩形", its corner clicked and hovered, then right click -> "编辑修改" and
# the corner dragged; then right click -> "平移图形" and the whole rectangle dragged.
# After each release, with the mouse left where it was released, the map shows the
# shape where it now is (its edges and its vertex marks), nothing of it where it was,
# and no hover mark (a white disc in a red ring) at the place the vertex left.
# Pictures and logs stay in tests/programs/results-pandrel-drag.
#
# Usage: pandrel-drag-test.sh BUILD_FOLDER   (ends 77 without Xvfb or xdotool)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: pandrel-drag-test.sh BUILD_FOLDER}" && pwd)
. "$here/lib-input.sh"
check_start pandrel-drag-test results-pandrel-drag

# pixels FILE "X Y W H" COLOUR [FUZZ]: how many pixels of the region (window
# places) have the colour, give or take FUZZ (12% unless given).
pixels() {
  crop "$1" "$2" "$1.part.png" || { echo 0; return; }
  convert "$1.part.png" -fuzz "${4:-12%}" -fill "#FF00FF" -opaque "$3" -fuzz 0 -fill black +opaque "#FF00FF" \
    -fill white -opaque "#FF00FF" -format '%[fx:int(mean*w*h+0.5)]' info:
  rm -f "$1.part.png"
}

# White pixels: the map's ground is a light grey, the hover mark's disc is white.
white() { pixels "$1" "$2" "#FFFFFF" 0; }

# menu_item N X Y: a right click at the place, then the N-th item of its menu by
# the keys.
menu_item() {
  at "$2" "$3"; sleep 0.3
  xdotool click 3; sleep 0.8
  local i
  for i in $(seq 1 "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Return; sleep 0.5
}

# expect_edge WHAT FILE "REGION" PRESENT: the shape's blue edge in the region or not.
expect_edge() {
  local n
  n=$(pixels "$2" "$3" "#0000FF")
  if [ "$4" = yes ] && [ "${n:-0}" -lt 20 ]; then fail "$1: no edge where the shape now is ($n blue pixels in $3)"; fi
  if [ "$4" = no ] && [ "${n:-0}" -gt 3 ]; then fail "$1: the edge is still drawn where the shape was ($n blue pixels in $3)"; fi
}

start_pandrel

# The tool bar's "画矩形" (286, 43); the rectangle from (400, 250) to (600, 400).
at 286 43; xdotool click 1; sleep 0.5
drag 400 250 600 400; sleep 1
shot "$out/1-rectangle.png"
expect_edge "the new rectangle" "$out/1-rectangle.png" "596 270 9 110" yes

# Its corner (600, 400) clicked, hovered, then "编辑修改" and dragged to (700, 470).
at 600 400; sleep 0.3; xdotool click 1; sleep 0.3
at 620 420; sleep 0.3; at 601 401; sleep 0.5
menu_item 1 601 401
drag 600 400 700 470; sleep 1.2
shot "$out/2-corner-dragged.png"
f="$out/2-corner-dragged.png"
expect_edge "the dragged corner" "$f" "696 270 9 180" yes
expect_edge "the dragged corner" "$f" "420 466 260 9" yes
expect_edge "the dragged corner" "$f" "596 270 9 110" no
expect_edge "the dragged corner" "$f" "420 396 160 9" no
n=$(pixels "$f" "690 460 20 20" "#FF0000")
[ "${n:-0}" -ge 10 ] || fail "the dragged corner: no vertex mark at its new place ($n red pixels)"
n=$(pixels "$f" "590 390 20 20" "#FF0000")
w=$(white "$f" "590 390 20 20")
[ "${n:-0}" -le 3 ] && [ "${w:-0}" -le 3 ] ||
  fail "the dragged corner: a mark is left where it was ($n red, $w white pixels)"

# "平移图形" from the moved corner: the whole rectangle 100 pixels left, 50 up.
menu_item 2 700 470
drag 700 470 600 420; sleep 1.2
shot "$out/3-shape-moved.png"
f="$out/3-shape-moved.png"
expect_edge "the moved rectangle" "$f" "296 210 9 200" yes
expect_edge "the moved rectangle" "$f" "596 210 9 200" yes
expect_edge "the moved rectangle" "$f" "696 270 9 180" no
expect_edge "the moved rectangle" "$f" "420 466 160 9" no
w=$(white "$f" "690 460 20 20")
[ "${w:-0}" -le 3 ] || fail "the moved rectangle: a mark is left where its corner was ($w white pixels)"

kill -0 "$pid" 2>/dev/null || fail "Pandrel ended: $(tail -n 20 "$out/output.txt")"
check_end
