#!/usr/bin/env bash
# make run's program folder (scripts/run-folder) from a small program folder, in a
# folder of the build: whatever a run then writes into it, in place, by a rename
# or as a new file, leaves the source as it was; a program started from it finds
# it as its own folder; and each run gets it afresh.
#
# Usage: run-folder-test.sh BUILD_FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-folder-test.sh BUILD_FOLDER}" && pwd)
dir="$build/tests/programs/run-folder"
rm -rf "$dir"
mkdir -p "$dir"
source="$dir/bin" target="$dir/run"
failures=0
fail() {
  echo "run-folder-test: $*"
  failures=$((failures + 1))
}

# listing FOLDER: every entry with its kind, size, time, inode and content.
listing() {
  (cd "$1" && find . -printf '%p %y %s %T@ %i\n' | sort &&
    find . -type f -exec md5sum {} + | sort -k 2)
}

# The program folder: a program, a library, settings and lists the programs
# rewrite in place, a page in a sub-folder, an earlier run's log.
mkdir -p "$source/mapabc" "$source/log"
cp "$(command -v sleep)" "$source/Orvek"
printf 'library\n' >"$source/libTavlin.so"
printf '[Login]\r\nIP_0=10.0.0.1\r\n' >"$source/config.dat"
printf '[TileMap]\r\nHost1=localhost\r\n' >"$source/TileMap.ini"
printf '<Versions/>\r\n' >"$source/version_config.xml"
printf 'messages\r\n' >"$source/MsgLog.txt"
printf '<html></html>\n' >"$source/mapabc/index.html"
printf 'an earlier run\n' >"$source/log/Orvek.log"
before=$(listing "$source")

"$here/../../scripts/run-folder" "$source" "$target" || fail "run-folder failed"
[ -z "$(diff <(cd "$source" && find . ! -path './log*' | sort) <(cd "$target" && find . | sort))" ] ||
  fail "the run folder holds other entries than its source but the log: $(diff <(cd "$source" && find . | sort) <(cd "$target" && find . | sort) | tr '\n' ' ')"
# The programs and what they only read are the source's own files, not copies.
for f in Orvek libTavlin.so mapabc/index.html; do
  [ "$(stat -c %i "$source/$f")" = "$(stat -c %i "$target/$f")" ] || fail "$f was copied, not linked"
done

# A run: the settings and lists written in place, an update's file put in by a
# rename over a linked one, new files, a log.
printf 'IP_0=127.0.0.1\r\n' >>"$target/config.dat"
printf '[TileMap]\r\nHost1=127.0.0.1:9000\r\n' >"$target/TileMap.ini"
printf '<Versions><File/></Versions>\r\n' >"$target/version_config.xml"
printf 'more\r\n' >>"$target/MsgLog.txt"
printf '<html>new</html>\n' >"$target/mapabc/index.html.update" && mv "$target/mapabc/index.html.update" "$target/mapabc/index.html"
mkdir -p "$target/demo-update" "$target/log" && printf 'readme\n' >"$target/demo-update/readme.txt"
printf 'this run\n' >"$target/log/Orvek.log"
# A program of the run folder is in it: its executable is the link's own path.
"$target/Orvek" 30 &
pid=$!
sleep 0.2
exe=$(readlink "/proc/$pid/exe")
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$exe" = "$target/Orvek" ] || fail "a program of the run folder runs as $exe"

after=$(listing "$source")
[ "$before" = "$after" ] || fail "the run changed its source: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"

# The next run's folder is made afresh.
"$here/../../scripts/run-folder" "$source" "$target" || fail "run-folder failed the second time"
[ ! -e "$target/demo-update" ] || fail "the last run's update is still in the new run folder"
cmp -s "$source/config.dat" "$target/config.dat" || fail "the new run folder keeps the last run's settings"
[ ! -e "$target/log" ] || fail "the run folder has a log before its run"

# A missing source is said so, and nothing is made.
"$here/../../scripts/run-folder" "$dir/none" "$dir/none-run" 2>/dev/null && fail "a missing source passed"
[ ! -e "$dir/none-run" ] || fail "a missing source left a run folder"

rm -rf "$dir"
if [ "$failures" -gt 0 ]; then
  echo "run-folder-test: $failures failed"
  exit 1
fi
echo "run-folder-test: passed"
