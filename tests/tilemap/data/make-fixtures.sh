#!/bin/sh
# Makes the fixtures of the tilemap tests in the folder $1: GIF files written by
# ImageMagick (with its own decoding of some of them to raw RGB), and PROJ's
# EPSG:3857 coordinates of a table of points read by cs2cs.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
IM=convert-im6.q16
command -v $IM >/dev/null 2>&1 || IM=convert

# A map tile: 256 x 256, 256 colours, plain and interlaced.
$IM -size 256x256 -seed 7 plasma:fractal +dither -colors 256 tile.gif
$IM tile.gif -interlace GIF tile-interlaced.gif
$IM tile.gif -depth 8 rgb:tile.rgb
# A tile that looks like a street map: flat land, roads, water; it compresses as
# real tiles do, where the plasma tile above is the worst case.
$IM -size 256x256 xc:'#f2efe9' -stroke white -strokewidth 7 -draw "line 0,40 256,90" \
  -draw "line 120,0 100,256" -stroke '#f9b36b' -strokewidth 5 -draw "line 0,200 256,150" \
  -stroke '#cccccc' -strokewidth 2 -draw "line 30,0 60,256" -draw "line 0,120 256,110" \
  -fill '#aad3df' -stroke none -draw "circle 200,60 235,85" -fill '#c8facc' -draw "rectangle 20,220 90,250" \
  +dither -colors 64 maplike.gif
# Every LZW minimum code size from 2 to 8, at an odd size.
for n in 2 4 8 16 32 64 128 256; do
  $IM -size 61x47 -seed $n plasma:fractal +dither -colors $n colors$n.gif
done
$IM colors16.gif -depth 8 rgb:colors16.rgb
# Width 255: one pad byte a row. A comment of several sub-blocks before the image.
$IM -size 255x20 -seed 11 plasma:fractal +dither -colors 32 \
  -comment "$(printf 'comment%.0s' $(seq 1 80))" odd255.gif
# Wider and taller than a tile cell: it reaches into the next cells of a view.
$IM -size 300x200 -seed 9 plasma:fractal +dither -colors 128 wide.gif
# Transparency.
$IM -size 64x64 -seed 5 plasma:fractal +dither -colors 16 -fuzz 30% -transparent white transparent.gif
# Animated, each frame with its own colours.
$IM -size 40x30 -seed 21 plasma:fractal +dither -colors 8 frame1.gif
$IM -size 40x30 -seed 22 gradient:red-blue +dither -colors 16 frame2.gif
$IM -size 40x30 -seed 23 plasma:green-yellow +dither -colors 64 frame3.gif
$IM -delay 10 frame1.gif frame2.gif frame3.gif -interlace GIF animated.gif
rm -f frame1.gif frame2.gif frame3.gif

# Latitude and longitude (EPSG:4326 takes latitude first) to Web Mercator metres.
: > points.txt
for lat in 0 0.5 3 8.25 11 17.5 23.4 31.2316 35 40 45.5 50 55.78 60 66.6 72 78 80 82.5 84 85; do
  for lng in 73.5 100 121.4692 140.5; do
    echo "$lat $lng" >> points.txt
  done
done
cs2cs -f %.6f EPSG:4326 EPSG:3857 < points.txt > mercator.txt
