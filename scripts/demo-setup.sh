# The demo's set-up, sourced by scripts/run and by the test that starts the programs
# as their users do (tests/programs), so both run the same: the stand-ins for the
# outside servers, Orvek's settings pointed at them, the demo user and its password
# files. Bash; the caller sets bin (the program folder the stand-ins come from).
#
#   demo_start_stand_ins   the simulator (with its area and rule service), the tile
#                          host, the video server, the update server and the archive
#                          server, in a work folder of their own ($work); sets port,
#                          http_port, tile_port, video_port, update_url and archive_url
#                          (all but port empty when that one did not start)
#   demo_configure CONFIG  Orvek's settings file pointed at them (kept GBK, CR LF)
#   demo_password FILE     the demo user's password in an owner-only FILE
#   demo_cleanup           stops the stand-ins and removes the work folder
# After demo_start_stand_ins, orvek_args, pandrel_args and corvath_args hold the
# programs' command lines after the program's name (Pandrel's only when the web
# services run, Corvath's when the archive server runs too); Quillon takes none.

demo_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=
sim_pid=
tiles_pid=
video_pid=
update_pid=
archive_pid=

demo_cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  if [ -n "$tiles_pid" ]; then kill "$tiles_pid" 2>/dev/null || true; wait "$tiles_pid" 2>/dev/null || true; fi
  local p
  for p in ${video_pid:-} ${update_pid:-} ${archive_pid:-}; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  sim_pid= tiles_pid= video_pid= update_pid= archive_pid=
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

demo_password() {
  (umask 077; printf 'admin\n' >"$1")
}

# demo_port_of FILE SED-SCRIPT: the port a stand-in printed into FILE, as the script
# picks it out, waited for up to 5 s; nothing when it did not come.
demo_port_of() {
  local found
  for _ in $(seq 1 50); do
    found=$(sed -n "$2" "$1")
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 0
}

demo_start_stand_ins() {
  work=$(mktemp -d)
  # The monitoring-server simulator with a demo fleet, on a port the system picks.
  # The fleet's clock starts shortly before 3 a.m. (SIM_CLOCK), inside the night
  # window of the illegal-driving rule, so every alarm page fills within a minute.
  # The demo user holds every right the client checks, so every command can be
  # tried; a cost reminder shows for 20 s every 15 minutes.
  printf 'admin admin DeviceInfo,MSG_PRIV_SEND,PhoneInfo,SpeedCurve_NoBar,SpeedCurve_MoreBar,VEHICLE_CAMERA,VIEW_NEWS,VIEW_MAP,VIEW_MAP_AREA,SendMessage,SendDestAddress,QueryGuradStatus,LockCar,UnlockCar,CutCarGas,TRACK_DIRECT_ICO,AREA_RULE,EXP_GPS_STD_TRACK,VIDEO_3G,DOWNLOAD_3G,GLOBAL_EYE,CORP_ASK,AUTO_REMIND,COST_CALL_20#900\n' >"$work/users"
  # It first writes its fleet's history archives of last month, which the archive
  # server below serves to the backup tool.
  "$bin/MonitorSim" --port 0 --http-port 0 --fleet "${FLEET:-60}" --clock "${SIM_CLOCK:-02:55:00}" --users "$work/users" \
    --archives "$work/archives" </dev/null >"$work/sim.out" 2>&1 &
  sim_pid=$!
  port=$(demo_port_of "$work/sim.out" 's/^monitoring server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p')
  if [ -z "$port" ]; then
    echo "run: the monitoring-server simulator did not start:"; cat "$work/sim.out"; return 1
  fi
  echo "run: $(grep -m1 '^monitoring server on' "$work/sim.out")"

  http_port=$(sed -n 's/.*web services on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/sim.out")

  # The tile stand-in draws the demo city's map tiles and serves the map-bar and
  # online-map pages.
  "$bin/TileServer" --port 0 --seconds 86400 --www "$bin/mapabc" --city 1 </dev/null >"$work/tiles.out" 2>&1 &
  tiles_pid=$!
  tile_port=$(demo_port_of "$work/tiles.out" 's/^TileServer listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p')
  # The video-server stand-in: the 3G video devices of the first vehicles, six
  # channels each, and the demo user's video time.
  "$bin/VideoSim" --port 0 --devices 6 --first-id 10000001 --quota-user admin --quota 5400 </dev/null >"$work/video.out" 2>&1 &
  video_pid=$!
  video_port=$(demo_port_of "$work/video.out" 's/^video server on 127\.0\.0\.1:\([0-9]*\),.*/\1/p')
  [ -n "$video_port" ] && echo "run: $(head -1 "$work/video.out")"

  # The update server with a demo update for Quillon ("在线升级"): two text files and
  # an archive of two more, all into the program folder's demo-update/. The two
  # servers below run until they are ended: their standard input is a pipe of their
  # own that never closes.
  demo_update_folder "$work/update"
  mkfifo "$work/update.in" "$work/archive.in"
  "$bin/UpdateServer" -p 0 "$work/update" <>"$work/update.in" >"$work/update.out" 2>&1 &
  update_pid=$!
  update_url=$(demo_port_of "$work/update.out" 's|.* at \(http://127\.0\.0\.1:[0-9]*\)/ .*|\1|p')
  if [ -n "${update_url:-}" ]; then
    sed -i "s|@URL@|$update_url|" "$work/update/list.xml"
    echo "run: update server at $update_url/ with a demo update (list.xml)"
  fi
  # The archive server with the simulator's archives, for Corvath ("备份").
  "$bin/ArchiveServer" -p 0 "$work/archives" <>"$work/archive.in" >"$work/archive.out" 2>&1 &
  archive_pid=$!
  archive_url=$(demo_port_of "$work/archive.out" 's|^\(http://127\.0\.0\.1:[0-9]*/\)$|\1|p')
  [ -n "$archive_url" ] && echo "run: archive server at $archive_url with $(grep -m1 ' archives of ' "$work/sim.out")"

  # The simulator's demo user logs in; the password goes through an owner-only file,
  # never the command line.
  demo_password "$work/password"
  orvek_args=("admin&" --password-file "$work/password")
  # Pandrel, the area and rule designer, against the simulator's area and rule
  # service; its password file is removed once read.
  pandrel_args=()
  if [ -n "$http_port" ]; then
    demo_password "$work/pandrel-password"
    pandrel_args=(127.0.0.1 "$http_port" /AreaRuleService admin "@$work/pandrel-password")
  fi
  # Corvath, the backup tool, as "备份" starts it: the same service and the archive
  # server.
  corvath_args=()
  if [ -n "$http_port" ] && [ -n "$archive_url" ]; then
    demo_password "$work/corvath-password"
    corvath_args=(127.0.0.1 "$http_port" /AreaRuleService "$archive_url" admin "@$work/corvath-password")
  fi
  return 0
}

# demo_update_folder FOLDER: what the update server serves: list.xml (its URLs begin
# with @URL@, for the server's address) and the files it names.
demo_update_folder() {
  local folder=$1 name
  mkdir -p "$folder/files" "$folder/pack/samples"
  printf 'Orvek suite demo update\r\n' >"$folder/files/readme.txt"
  printf '%s\r\n' "$(date +%F): the demo update of make run" >"$folder/files/changes.txt"
  # The archive holds a folder of its own name: an update looks for that folder to
  # know whether the archive is installed, so a second update finds nothing to do.
  printf 'first file of the archive\r\n' >"$folder/pack/samples/first.txt"
  printf 'second file of the archive\r\n' >"$folder/pack/samples/second.txt"
  (cd "$folder/pack" && zip -q -X "$folder/files/samples.zip" samples/first.txt samples/second.txt)
  {
    printf '<?xml version="1.0" encoding="GB2312"?>\r\n<UpdateList>\r\n'
    for name in readme.txt changes.txt samples.zip; do
      printf '<File><FileName>%s</FileName><FileVersion>1.0</FileVersion><Length>%s</Length><LocalPath>demo-update</LocalPath>%s<URL>@URL@/files/%s</URL></File>\r\n' \
        "$name" "$(stat -c %s "$folder/files/$name")" "$([ "$name" = samples.zip ] && echo '<ZipFile>YES</ZipFile>')" "$name"
    done
    printf '</UpdateList>\r\n'
  } >"$folder/list.xml"
}

# set_key SECTION KEY VALUE: replaces the key's line of $config, or adds the section
# and key.
set_key() {
  if grep -q "^\[$1\]" "$config"; then
    sed -i "/^\[$1\]/,/^\[/{/^$2=/d}" "$config"
    sed -i "/^\[$1\]/a $2=$3\r" "$config"
  else
    printf '[%s]\r\n%s=%s\r\n' "$1" "$2" "$3" >>"$config"
  fi
}

demo_configure() {
  config=$1
  # Orvek's settings point at them (the demo server entry of config.dat, kept GBK).
  [ -f "$config" ] || cp "$demo_here/../resources/orvek/config.dat" "$config"
  chmod u+w "$config"
  sed -i -e 's/^IP_0=.*/IP_0=127.0.0.1\r/' -e "s/^PORT_0=.*/PORT_0=$port\r/" "$config"
  # The simulator answers phone texts ("发送手机短信") on its monitoring port.
  set_key Port MobileMsgPort "$port"
  if [ -n "$tile_port" ]; then
    set_key MapSelect TileUrl "http://127.0.0.1:$tile_port/demo/{z}/{x}/{y}.gif"
    set_key MapSelect MapBarUrl "http://127.0.0.1:$tile_port"
    set_key MapSelect OnlineMapUrl "http://127.0.0.1:$tile_port"
    # The picture-map control takes its tiles from the [Proxy] host.
    set_key Proxy IP "127.0.0.1"
    set_key Proxy PORT "$tile_port"
    # Hosts without a proxy (Pandrel, TavlinDemo) take them from the [TileMap] hosts,
    # kept in this run's own cache; Pandrel's photo of the demo city lies beside them.
    printf '[TileMap]\r\nHost1=127.0.0.1:%s\r\nHost2=127.0.0.1:%s\r\nHost3=127.0.0.1:%s\r\nHost4=127.0.0.1:%s\r\nCacheFolder=%s\r\n' \
      "$tile_port" "$tile_port" "$tile_port" "$tile_port" "$work/tiles/" >"$bin/TileMap.ini"
    [ -d "$bin/sbgj_photo/normal" ] || "$bin/TileServer" --port 0 --seconds 0 --photo "$bin/sbgj_photo" </dev/null >/dev/null
  fi
  if [ -n "$http_port" ]; then
    set_key GisServer Official "http://127.0.0.1:$http_port"
    set_key GisServer Velnor "http://127.0.0.1:$http_port/velnor"
    set_key GisServer SearchPort "$http_port"
    set_key HTTP_URL Http_Url "http://127.0.0.1:$http_port/deviation"
  fi
  if [ -n "$http_port" ]; then
    # The platform's web pages (business management, news, tips, questions).
    sed -i -e '/^MANAGER_URL_0=/d' "$config"
    sed -i -e "s/^PORT_0=.*/&\nMANAGER_URL_0=http:\/\/127.0.0.1:$http_port\/platform\/index.do\r/" "$config"
    set_key SvrCenter SvrCenter "http://127.0.0.1:$http_port/platform/svrcenter.html"
    set_key Velnor VelnorURL "http://127.0.0.1:$http_port/platform/velnor.html"
    set_key TipsConfig TipsUrl "http://127.0.0.1:$http_port/platform/tip.do"
    set_key AskConfig AskUrl "http://127.0.0.1:$http_port/platform/ask.do"
    # The ask page tells of a question by a link with this word.
    set_key AskConfig ParamNum 1
    set_key AskConfig Param1 newQuestion
    # The message page ("发送消息" as a web page: SEND_MSG_TYPE=0 make run) and the
    # cost reminder's page.
    set_key SvrFlag SendMsgUrl "http://127.0.0.1:$http_port/platform/sendmsg.do"
    [ -n "${SEND_MSG_TYPE:-}" ] && set_key SvrFlag SendMsgType "$SEND_MSG_TYPE"
    sed -i -e '/^COST_CALL_URL_0=/d' "$config"
    sed -i -e "s/^PORT_0=.*/&\nCOST_CALL_URL_0=http:\/\/127.0.0.1:$http_port\/platform\/cost.do\r/" "$config"
  fi
  if [ -n "$http_port" ]; then
    # Pandrel's area and rule service is the simulator's too.
    set_key Pandrel Pandrel "127.0.0.1 $http_port /AreaRuleService"
  fi
  if [ -n "$http_port" ]; then
    # The geographic-information package, the Global Eye channel file and the drawn
    # areas come from the simulator's web services.
    sed -i -e '/^GISIONFO_URL_0=/d' -e '/^GlobalEyeFileUrl_0=/d' "$config"
    sed -i -e "s/^PORT_0=.*/&\nGISIONFO_URL_0=http:\/\/127.0.0.1:$http_port\/gis\/\r\nGlobalEyeFileUrl_0=http:\/\/127.0.0.1:$http_port\/GlobalEye.xml\r/" "$config"
    set_key AreaDataFlag AreaDataUrl "http://127.0.0.1:$http_port/area?"
    set_key AreaDataFlag Code "310000"
    set_key AreaDataFlag Version "1"
  fi
  if [ -n "$http_port" ]; then
    # "大屏演示" shows the simulator's big-screen page beside the "多车监控" window.
    set_key ServerType BigScreenUrl "http://127.0.0.1:$http_port/platform/bigscreen.html"
  fi
  if [ -n "${update_url:-}" ]; then
    # Quillon's update server ("在线升级").
    set_key LiveUpdate UpdateSvrName "$(printf '演示升级服务器' | iconv -f UTF-8 -t GBK)"
    set_key LiveUpdate UpdateURL "$update_url/list.xml"
  fi
  if [ -n "${archive_url:-}" ]; then
    # Corvath's archive server ("备份"); the area and rule service is [Pandrel]'s.
    set_key BackupFolder DownLoad_URL "$archive_url"
  fi
  if [ -n "$video_port" ]; then
    # The Global Eye bar ("全球眼视频窗口"): its player stands in for the service and
    # plays the channels of the simulator's GlobalEye.xml; its server is the video
    # stand-in's address.
    set_key GlobalEye Flag 1
    set_key GlobalEye IP 127.0.0.1
    set_key GlobalEye Port "$video_port"
    # The vehicle lists read the channel file only with a plate caption of their
    # own; "运营状况" then offers "全球眼:" ("有全球眼功能") in place of the 3G
    # video state, and its rows' and the map windows' vehicle menus "全球眼".
    set_key SpecilFlag sCarNum "$(printf '车牌号' | iconv -f UTF-8 -t GBK)"
  fi
  if [ -n "$video_port" ]; then
    sed -i -e '/^VideoIP_0=/d' -e '/^VideoPort_0=/d' -e '/^VideoSerUrl_0=/d' "$config"
    sed -i -e "s/^PORT_0=.*/&\nVideoIP_0=127.0.0.1\r\nVideoPort_0=$video_port\r\nVideoSerUrl_0=http:\/\/127.0.0.1\/video\r/" "$config"
  fi
  return 0
}
