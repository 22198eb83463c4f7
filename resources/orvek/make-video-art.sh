#!/bin/sh
# Draws the video windows' button pictures with ImageMagick: the five tool buttons
# of a video window's title band (326 save and close, 327 capture, 328 reconnect,
# 329 close, 330 sound on, 331 sound off), each three 20 x 20 cells side by side
# (normal, pressed, hover), and the Global Eye close button (351 normal, 352
# pressed). Run from this folder; the results are kept in the tree.
set -eu
mkdir -p res
cell() { # $1 background $2 rim $3 glyph drawing $4 output
  eval "convert -size 20x20 'xc:$1' -fill none -stroke '$2' -draw 'rectangle 0,0 19,19' -stroke none $3 -type TrueColor 'BMP3:$4'"
}
strip() { # $1 id, $2 glyph drawing
  cell '#dfe6ee' '#9aa7b5' "$2" /tmp/video-art-n.bmp
  cell '#b8c6d6' '#4d6580' "$2" /tmp/video-art-p.bmp
  cell '#f2f6fb' '#2a6db5' "$2" /tmp/video-art-h.bmp
  convert /tmp/video-art-n.bmp /tmp/video-art-p.bmp /tmp/video-art-h.bmp +append -type TrueColor "BMP3:res/$1.bmp"
}
strip 326 "-fill '#1f5fa3' -draw 'rectangle 5,4 15,16' -fill '#dfe6ee' -draw 'rectangle 7,4 13,8' -fill '#ffffff' -draw 'rectangle 7,11 13,15'"
strip 327 "-fill '#37474f' -draw 'roundrectangle 3,6 16,15 2,2' -draw 'rectangle 7,4 11,6' -fill '#dfe6ee' -draw 'circle 9.5,10.5 9.5,8' -fill '#37474f' -draw 'circle 9.5,10.5 9.5,9.5'"
strip 328 "-fill none -stroke '#2e7d32' -strokewidth 2 -draw 'arc 4,4 15,15 200,520' -stroke none -fill '#2e7d32' -draw 'polygon 12,2 17,6 11,8'"
strip 329 "-stroke '#c62828' -strokewidth 2 -draw 'line 5,5 14,14' -draw 'line 14,5 5,14'"
strip 330 "-fill '#37474f' -draw 'polygon 3,8 7,8 11,4 11,16 7,12 3,12' -fill none -stroke '#37474f' -strokewidth 1 -draw 'arc 9,6 15,14 -60,60' -draw 'arc 9,3 18,17 -60,60'"
strip 331 "-fill '#90a4ae' -draw 'polygon 3,8 7,8 11,4 11,16 7,12 3,12' -stroke '#c62828' -strokewidth 2 -draw 'line 13,7 17,13' -draw 'line 17,7 13,13'"
cell '#dfe6ee' '#9aa7b5' "-stroke '#c62828' -strokewidth 2 -draw 'line 5,5 14,14' -draw 'line 14,5 5,14'" res/351.bmp
cell '#b8c6d6' '#4d6580' "-stroke '#8e0000' -strokewidth 2 -draw 'line 6,6 15,15' -draw 'line 15,6 6,15'" res/352.bmp
rm -f /tmp/video-art-n.bmp /tmp/video-art-p.bmp /tmp/video-art-h.bmp
