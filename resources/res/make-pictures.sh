#!/bin/sh
# Our own stand-in pictures of the window framework, drawn with ImageMagick:
#   278.bmp  the slide-up notifier's skin (a panel with a title band), 24-bit
#   258.gif  the wait panel's animation: eight frames of a turning dot ring, 30 x 30
set -eu
cd "$(dirname "$0")"
convert -size 200x120 gradient:'#F4F7FC-#C9D6EE' \
  -fill '#3A5A9A' -draw 'rectangle 0,0 199,22' \
  -fill '#FFFFFF' -draw 'rectangle 8,7 17,16' \
  -stroke '#3A5A9A' -fill none -draw 'rectangle 0,0 199,119' \
  -type TrueColor BMP3:278.bmp
frames=""
for i in 0 1 2 3 4 5 6 7; do
  args=""
  for k in 0 1 2 3 4 5 6 7; do
    a=$(echo "($k) * 3.14159265 / 4" | bc -l)
    x=$(echo "15 + 10 * c($a)" | bc -l | cut -d. -f1)
    y=$(echo "15 + 10 * s($a)" | bc -l | cut -d. -f1)
    shade=$(( (k - i + 8) % 8 ))
    grey=$(( 40 + shade * 26 ))
    args="$args -fill \"rgb($grey,$grey,$grey)\" -draw \"circle $x,$y $((x + 3)),$y\""
  done
  eval convert -size 30x30 xc:white $args "frame$i.gif"
  frames="$frames frame$i.gif"
done
convert -delay 10 -loop 0 $frames 258.gif
rm -f $frames
