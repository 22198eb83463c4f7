#!/usr/bin/env bash
# Orvek's first page against a bare web view (bare_page_view) showing the same
# "多车监控" map page over the same tiles, started alternately in one run, A B A B:
# memory of each process and its children (PSS and RSS from /proc, peak and settled),
# the time to the logged-in window and to the page's ready report (its map laid out).
# Needs a display: tests/with-display.sh bench/frame/page-memory.sh [BUILD] [ROUNDS] [SECONDS]
# Each run lasts SECONDS (default 10) from its launch; "settled" is the mean of its
# last two seconds. PAGE_MEMORY_DETAIL=1 prints each run and its processes at the end. The stand-ins are the demo's (scripts/demo-setup.sh); Orvek runs
# from a program folder of its own, which the run removes; PAGE_MEMORY_ORVEK_BIN names
# another build's program folder to take Orvek and its files from (a build before;
# it runs without the probe, whose earlier form closed the windows of the start, so
# only its memory is measured).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
seconds=${3:-10}
bin="$build/bin"
for f in "$bin/Orvek" "$build/bench/bare_page_view"; do
  [ -x "$f" ] || { echo "page-memory: $f is not built"; exit 1; }
done
. "$here/../../scripts/demo-setup.sh"
demo_start_stand_ins >/dev/null || { demo_cleanup; exit 1; }
trap demo_cleanup EXIT

# Orvek's own folder: the program copied (its folder is where its file lies), the
# rest of the build's program folder linked, the settings pointed at the stand-ins.
app="$work/app"
mkdir -p "$app" "$work/orvek-runtime" "$work/orvek-config" "$work/bare-runtime" "$work/bare-config"
chmod 700 "$work"/*-runtime
for f in "${PAGE_MEMORY_ORVEK_BIN:-$bin}"/*; do
  case $(basename "$f") in
    Orvek) cp "$f" "$app/" ;;
    config.dat|TileMap.ini|log|mapabc_60.zip) ;;
    *) ln -s "$f" "$app/" ;;
  esac
done
: >"$app/mapabc_60.zip"
bin="$app" demo_configure "$app/config.dat"

# The page and position Orvek's "多车监控" view asks for with these settings.
tile="http://127.0.0.1:$tile_port/demo/{z}/{x}/{y}.gif"
url="file://$app/mapabc/mapabc.html?tile=$(python3 -c 'import sys,urllib.parse;print(urllib.parse.quote(sys.argv[1],safe=""))' "$tile")&lng=121.470120&lat=31.231260&zoom=14"

# The engine's sandbox does not run as root: Orvek switches it off there itself, the
# bare view is told to.
sandbox=
[ "$(id -u)" = 0 ] && sandbox=QTWEBENGINE_DISABLE_SANDBOX=1
python3 "$here/page_memory.py" --rounds "$rounds" --seconds "$seconds" \
  --a-name Orvek --a-dir "$app" --a-env "XDG_RUNTIME_DIR=$work/orvek-runtime XDG_CONFIG_HOME=$work/orvek-config${PAGE_MEMORY_ORVEK_BIN:+ ORVEK_PROBE=}" \
  --a-cmd "./Orvek admin& --password-file $work/password" \
  --b-name bare_page_view --b-dir "$work" --b-env "XDG_RUNTIME_DIR=$work/bare-runtime XDG_CONFIG_HOME=$work/bare-config $sandbox" \
  --b-cmd "$build/bench/bare_page_view $url 121.47012 31.23126 10" \
  --probe-dir "$work" ${PAGE_MEMORY_DETAIL:+--detail}
[ -n "${PAGE_MEMORY_LOG:-}" ] && cp -r "$app/log/." "$PAGE_MEMORY_LOG/"
true
