#!/bin/sh
# Draws the playback panels' pictures with ImageMagick: the panel background 172
# (200 x 40) and the seven 16 x 16 buttons, each three cells side by side (normal,
# pressed, hover): 174 play, 173 pause, 175 fast forward, 176 rewind, 245 next
# point, 246 previous point, 260 track list. Run from this folder; the results are
# kept in the tree.
set -eu
mkdir -p res
cell() { # $1 background $2 rim $3 glyph drawing $4 output
  eval "convert -size 16x16 'xc:$1' -fill none -stroke '$2' -draw 'rectangle 0,0 15,15' -stroke none $3 -type TrueColor 'BMP3:$4'"
}
strip() { # $1 id, $2 glyph drawing
  cell '#e3ebf3' '#8fa1b3' "$2" /tmp/playback-art-n.bmp
  cell '#b9c9da' '#4d6580' "$2" /tmp/playback-art-p.bmp
  cell '#f4f8fc' '#2a6db5' "$2" /tmp/playback-art-h.bmp
  convert /tmp/playback-art-n.bmp /tmp/playback-art-p.bmp /tmp/playback-art-h.bmp +append -type TrueColor "BMP3:res/$1.bmp"
}
g='#1f5fa3'
strip 174 "-fill '$g' -draw 'polygon 5,3 12,8 5,13'"
strip 173 "-fill '$g' -draw 'rectangle 4,3 6,12' -draw 'rectangle 9,3 11,12'"
strip 175 "-fill '$g' -draw 'polygon 2,4 7,8 2,12' -draw 'polygon 8,4 13,8 8,12'"
strip 176 "-fill '$g' -draw 'polygon 13,4 8,8 13,12' -draw 'polygon 7,4 2,8 7,12'"
strip 245 "-fill '$g' -draw 'polygon 4,4 10,8 4,12' -draw 'rectangle 11,4 12,12'"
strip 246 "-fill '$g' -draw 'polygon 11,4 5,8 11,12' -draw 'rectangle 3,4 4,12'"
strip 260 "-fill '$g' -draw 'rectangle 3,3 12,4' -draw 'rectangle 3,7 12,8' -draw 'rectangle 3,11 12,12'"
convert -size 200x40 gradient:'#f4f8fc'-'#d5e0ea' -fill none -stroke '#8fa1b3' -draw 'line 0,39 199,39' -type TrueColor BMP3:res/172.bmp
rm -f /tmp/playback-art-n.bmp /tmp/playback-art-p.bmp /tmp/playback-art-h.bmp
