# Sourced by the program checks: the build's program folder copied as an
# installation of its own, and make run's set-up in such a copy (the stand-ins of
# scripts/demo-setup.sh, config.dat and TileMap.ini pointed at them, the demo
# user). Bash; the caller sets bin (the build's program folder) and here (this
# folder).

# copy_program_folder FOLDER: the build's program folder as an installation of its
# own, as make run's (scripts/run-folder): its files linked, the ones a program may
# write in place copied, no log.
copy_program_folder() {
  "$here/../../scripts/run-folder" "$bin" "$1"
}

# demo_folder_start FOLDER: FOLDER/app, a copy of the program folder with make
# run's set-up, its stand-ins running. It leaves in FOLDER: stand-in-pids (the
# simulator's first), stand-in-work (their work folder), orvek-command and, when the
# web services run, pandrel-command (the command lines, quoted for eval), and the
# stand-ins' words in stand-ins.out.
demo_folder_start() {
  local folder=$1
  mkdir -p "$folder"
  copy_program_folder "$folder/app"
  (
    bin="$folder/app"
    . "$here/../../scripts/demo-setup.sh"
    demo_start_stand_ins || exit 1
    echo "$sim_pid $tiles_pid $video_pid $update_pid $archive_pid" >"$folder/stand-in-pids"
    echo "$work" >"$folder/stand-in-work"
    demo_configure "$bin/config.dat" || exit 1
    printf '%q ' "$bin/Orvek" "${orvek_args[@]}" >"$folder/orvek-command"
    if [ ${#pandrel_args[@]} -gt 0 ]; then printf '%q ' "$bin/Pandrel" "${pandrel_args[@]}" >"$folder/pandrel-command"; fi
  ) >"$folder/stand-ins.out" 2>&1
}

# demo_folder_stop FOLDER: its stand-ins stopped, their work folder removed.
demo_folder_stop() {
  local p
  for p in $(cat "$1/stand-in-pids" 2>/dev/null); do kill "$p" 2>/dev/null; done
  [ -s "$1/stand-in-work" ] && rm -rf "$(cat "$1/stand-in-work")"
  return 0
}
