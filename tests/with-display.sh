#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb picks a free display number itself
# (-displayfd) and says which once it accepts clients, so tests started at the same
# moment never share one; "xvfb-run -a" can hand two of them the same number, and
# the second then fails to connect with the first one's cookie.
# Usage: with-display.sh [-s "SERVER ARGUMENTS"] COMMAND...
set -u
server_args="-screen 0 1600x900x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
dir=$(mktemp -d) || exit 1
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server_args -nolisten tcp -noreset 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
xvfb=$!
number=
for _ in $(seq 1 150); do
  number=$(tr -dc 0-9 <"$dir/display")
  [ -n "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "with-display: Xvfb did not start:"
  cat "$dir/xvfb.log"
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$status"
