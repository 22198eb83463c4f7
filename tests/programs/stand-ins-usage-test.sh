#!/usr/bin/env bash
# The stand-ins as a user first meets them: "--help" prints the usage on standard
# output and ends with 0, without starting to serve; a bad argument prints the
# usage on standard error and ends with a non-zero status.
# Usage: stand-ins-usage-test.sh BUILD_FOLDER
set -uo pipefail
bin="$(cd "${1:?usage: stand-ins-usage-test.sh BUILD_FOLDER}" && pwd)/bin"
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkfifo "$scratch/in"

# program | arguments | "help" (usage on stdout, status 0) or "bad" (usage on stderr, not 0)
cases='
UpdateServer  | --help                | help
UpdateServer  | -h                    | help
UpdateServer  |                       | bad
UpdateServer  | --port 0 served       | bad
UpdateServer  | one two               | bad
ArchiveServer | --help                | help
ArchiveServer |                       | bad
ArchiveServer | --bogus archives      | bad
ArchiveServer | one two               | bad
AreaService   | --help                | help
AreaService   | --bogus               | bad
AreaService   | one two               | bad
MonitorSim    | --help                | help
MonitorSim    | --bogus 1             | bad
MonitorSim    | --port                | bad
MonitorSim    | --port 0 --fleet      | bad
TileServer    | --help                | help
TileServer    | --bogus 1             | bad
TileServer    | --port                | bad
TileServer    | --port 0 --fault nope | bad
VideoSim      | --help                | help
VideoSim      | --bogus 1             | bad
VideoSim      | --devices             | bad
'

while IFS='|' read -r program arguments expected; do
  program=$(echo "$program" | xargs)
  [ -n "$program" ] || continue
  expected=$(echo "$expected" | xargs)
  read -r -a words <<<"$arguments"
  # Standard input is a pipe that never closes, so a stand-in that started to serve
  # would not end by itself.
  (cd "$scratch" && exec timeout 5 "$bin/$program" "${words[@]}") <>"$scratch/in" >"$scratch/out" 2>"$scratch/err"
  status=$?
  what="$program ${words[*]}"
  if [ "$expected" = help ]; then
    if [ "$status" -ne 0 ] || ! grep -q '^usage: ' "$scratch/out"; then
      echo "stand-ins: \"$what\" should print its usage and end with 0; status $status, output: $(head -c 200 "$scratch/out")"
      failures=$((failures + 1))
    fi
  else
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || ! grep -q 'usage: ' "$scratch/err"; then
      echo "stand-ins: \"$what\" is a bad call: it should print its usage on standard error and fail; status $status, errors: $(head -c 200 "$scratch/err")"
      failures=$((failures + 1))
    fi
  fi
done <<<"$cases"
[ "$failures" -eq 0 ] && echo "stand-ins: every call answered as a user expects"
[ "$failures" -eq 0 ]
