#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb picks a free display number itself
# (-displayfd) and says which once it accepts clients, so tests started at the same
# moment never share one; "xvfb-run -a" can hand two of them the same number, and
# the second then fails to connect with the first one's cookie.
# Usage: with-display.sh [-s "SERVER ARGUMENTS"] COMMAND...
set -u
. "$(dirname "$0")/programs/lib-display.sh"
server_args="-screen 0 1600x900x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
dir=$(mktemp -d) || exit 1
if ! start_display "$dir" "$server_args"; then
  echo "with-display: Xvfb did not start"
  stop_display
  rm -rf "$dir"
  exit 1
fi
unset XAUTHORITY
"$@"
status=$?
stop_display
rm -rf "$dir"
exit "$status"
