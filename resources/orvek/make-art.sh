#!/bin/sh
# Draws the login skin, the login buttons and the program's small pictures with
# ImageMagick and the Noto CJK fonts. Run from this folder; the results are kept in
# the tree.
set -eu
F=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
FB=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
[ -f "$FB" ] || FB=$F
mkdir -p LoginImages res
convert -size 478x302 gradient:'#f4f7fb'-'#d5e0ec' \
  \( -size 478x100 gradient:'#123a6b'-'#1f5fa3' \) -geometry +0+0 -composite \
  -fill '#e8b13a' -draw "rectangle 0,100 478,103" \
  -font "$FB" -pointsize 22 -fill white -annotate +150+42 '车辆监控调度系统' \
  -font "$F" -pointsize 11 -fill '#c9dcf2' -annotate +150+66 'GPS · GSM · GIS 实时监控' \
  -stroke '#9fb6cf' -strokewidth 3 -fill none -draw "polyline 290,290 320,240 360,230 400,180 440,170 470,130" \
  -stroke '#b9c9da' -strokewidth 2 -draw "line 280,200 470,260" -draw "line 330,120 380,290" \
  -stroke '#1f5fa3' -strokewidth 2 -fill '#f0f6ff' -draw "circle 360,230 366,230" -draw "circle 440,170 446,170" \
  -stroke none -fill '#d9412b' -draw "circle 400,180 407,180" \
  -font "$F" -pointsize 13 -fill '#1d3550' -stroke none -annotate +40+124 '用户名:' -annotate +40+158 '密　码:' -annotate +40+192 '服务器:' \
  -type TrueColor BMP3:LoginImages/Login.bmp
# The MIDDLE and BIG layouts' skins, drawn at the size of their dialogs' client
# areas so that nothing stretches: each label ends just left of its field (the
# fields' places are the dialog templates' positions in pixels) and the header
# band lies under the version text that the dialog draws at (10, 80) or (10, 65).
# login_skin FILE WIDTH HEIGHT HEADER POINTSIZE LABEL_X Y_USER Y_PASSWORD Y_SERVER
login_skin() {
  file=$1; w=$2; h=$3; head=$4; pt=$5; lx=$6
  title=$((pt * 2)); sub=$((pt * 3 / 4)); tx=$((w / 4))
  # Baselines that centre a label on its field.
  b1=$(($7 + pt * 35 / 100)); b2=$(($8 + pt * 35 / 100)); b3=$(($9 + pt * 35 / 100))
  # A map sketch in the lower left, away from the fields and the buttons.
  mx=$((w / 20)); my=$((head + (h - head) / 5)); mw=$((w * 9 / 20)); mh=$(((h - head) * 7 / 10))
  convert -size ${w}x${h} gradient:'#f4f7fb'-'#d5e0ec' \
    \( -size ${w}x${head} gradient:'#123a6b'-'#1f5fa3' \) -geometry +0+0 -composite \
    -fill '#e8b13a' -draw "rectangle 0,$head $w,$((head + 3))" \
    -font "$FB" -pointsize $title -fill white -annotate +$tx+$((head * 45 / 100)) '车辆监控调度系统' \
    -font "$F" -pointsize $sub -fill '#c9dcf2' -annotate +$tx+$((head * 45 / 100 + title)) 'GPS · GSM · GIS 实时监控' \
    -stroke '#9fb6cf' -strokewidth 3 -fill none \
    -draw "polyline $mx,$((my + mh)) $((mx + mw / 6)),$((my + mh * 6 / 10)) $((mx + mw * 4 / 10)),$((my + mh / 2)) $((mx + mw * 6 / 10)),$((my + mh / 4)) $((mx + mw * 8 / 10)),$((my + mh / 5)) $((mx + mw)),$my" \
    -stroke '#b9c9da' -strokewidth 2 -draw "line $mx,$((my + mh / 3)) $((mx + mw)),$((my + mh * 8 / 10))" \
    -draw "line $((mx + mw / 4)),$my $((mx + mw / 2)),$((my + mh))" \
    -stroke '#1f5fa3' -strokewidth 2 -fill '#f0f6ff' \
    -draw "circle $((mx + mw * 4 / 10)),$((my + mh / 2)) $((mx + mw * 4 / 10 + 7)),$((my + mh / 2))" \
    -draw "circle $((mx + mw * 8 / 10)),$((my + mh / 5)) $((mx + mw * 8 / 10 + 7)),$((my + mh / 5))" \
    -stroke none -fill '#d9412b' -draw "circle $((mx + mw * 6 / 10)),$((my + mh / 4)) $((mx + mw * 6 / 10 + 8)),$((my + mh / 4))" \
    -font "$F" -pointsize $pt -fill '#1d3550' -annotate +$lx+$b1 '用户名:' -annotate +$lx+$b2 '密　码:' -annotate +$lx+$b3 '服务器:' \
    -type TrueColor BMP3:"$file"
}
# MIDDLE (266): 447 x 241 units in 宋体 9, 782 x 512 pixels; fields at x 569.
login_skin LoginImages/LoginMiddle.bmp 782 512 140 15 505 193 244 293
# BIG (148): 417 x 252 units in 宋体 10, 834 x 599 pixels; fields at x 620.
login_skin LoginImages/LoginBig.bmp 834 599 190 17 550 289 334 379
for kind in OK CANCEL; do
  if [ "$kind" = OK ]; then text=登录; else text=取消; fi
  convert -size 64x24 xc:none -fill '#2a6db5' -stroke '#123a6b' -draw "roundrectangle 0,0 63,23 5,5" -font "$F" -pointsize 12 -fill white -stroke none -gravity center -annotate +0+0 "$text" -background '#e4ebf3' -flatten -type TrueColor BMP3:LoginImages/${kind}_UP.bmp
  convert -size 64x24 xc:none -fill '#174a82' -stroke '#0b2546' -draw "roundrectangle 0,0 63,23 5,5" -font "$F" -pointsize 12 -fill '#dfe9f5' -stroke none -gravity center -annotate +1+1 "$text" -background '#e4ebf3' -flatten -type TrueColor BMP3:LoginImages/${kind}_DOWN.bmp
done
convert -size 32x32 xc:none -fill '#1f5fa3' -draw "roundrectangle 1,1 30,30 6,6" -stroke '#e8b13a' -strokewidth 3 -draw "line 4,26 27,18" -stroke none -fill '#d9412b' -draw "circle 16,12 16,5" -fill white -draw "circle 16,12 16,9" res/128.png
for icon in "191 #2e9e44 #14531f" "190 #d9412b #6e1a0f" "189 #8a8f96 #3c4046"; do
  set -- $icon
  convert -size 32x32 xc:none -fill "$2" -stroke "$3" -draw "circle 16,16 16,4" -fill white -stroke none -draw "polygon 16,8 23,22 16,19 9,22" res/$1.png
done
convert -size 60x52 xc:'#ffffff' -fill '#1f5fa3' -draw "rectangle 10,30 50,46" -fill '#2e9e44' -draw "polygon 30,4 46,22 36,22 36,36 24,36 24,22 14,22" -type TrueColor BMP3:res/314.bmp
# The switch-user dialog's background: the login skin with its own title.
convert LoginImages/Login.bmp \( -size 478x100 gradient:'#123a6b'-'#1f5fa3' \) -geometry +0+0 -composite \
  -font "$FB" -pointsize 22 -fill white -annotate +150+42 '切换用户' \
  -font "$F" -pointsize 11 -fill '#c9dcf2' -annotate +150+66 '以另一用户登录，无需重新启动' \
  -type TrueColor BMP3:LoginImages/velnor.bmp
# Toolbar pictures, 32 x 32 on the toolbar's transparent grey (212,208,200): a
# rounded tile with one character of the button's name; hot tiles have a gold
# rim, disabled ones are grey.
mkdir -p toolbar/normal toolbar/hot toolbar/disable
while read -r name glyph colour; do
  for kind in normal hot disable; do
    case $kind in
      normal) fill=$colour; text=white; rim='#30343a'; rimw=1 ;;
      hot) fill=$colour; text='#fff6c8'; rim='#e8b13a'; rimw=2 ;;
      disable) fill='#a8a8a8'; text='#e6e6e6'; rim='#7a7a7a'; rimw=1 ;;
    esac
    convert -size 32x32 xc:'rgb(212,208,200)' -fill "$fill" -stroke "$rim" -strokewidth $rimw \
      -draw "roundrectangle 2,2 29,29 6,6" -stroke none -font "$FB" -pointsize 17 -fill "$text" \
      -gravity center -annotate +0+0 "$glyph" -type TrueColor BMP3:"toolbar/$kind/$name.bmp"
  done
done <<'LIST'
切换用户 换 #6a4fa3
配服务器 配 #4f6a8a
连接 连 #2e9e44
断开 断 #d9412b
多车监控 多 #1f5fa3
在线地图 图 #2a8a8a
放大 + #3d7fc1
缩小 - #3d7fc1
移动地图 移 #3d7fc1
显示标志 标 #b5762a
我的标志 我 #b5762a
速度图例 速 #c0572a
运营状况 营 #2a7f62
监控状态 态 #1f5fa3
位置列表 位 #4a6fa5
超速监控 超 #d9412b
偏离监控 偏 #c0572a
未授权车辆 未 #8a3a6a
查询车辆 查 #4f6a8a
发送信息 信 #2a8a8a
服务中心 服 #6a4fa3
事务管理 事 #2a7f62
Velnor平台 V #123a6b
区域规划 区 #7a8a2a
轨迹报表 轨 #4a6fa5
本地录像库 录 #8a3a6a
启动外部程序1 1 #5a5f66
启动外部程序2 2 #5a5f66
启动外部程序3 3 #5a5f66
LIST
