# Sourced by the scripts that run under the virtual X display: waits for windows.
# wait_until SECONDS COMMAND...: COMMAND again every fifth of a second until it
# succeeds; fails when the time is up.
wait_until() {
  tries=$(($1 * 5)); shift
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.2
  done
}
# shown TITLE: the window of that title is on the screen (its id in $win).
shown() { win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1); [ -n "$win" ]; }
gone() { ! shown "$1"; }
