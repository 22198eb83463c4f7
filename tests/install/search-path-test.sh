#!/usr/bin/env bash
# The library search paths of the build's programs and libraries, and of the same
# installed into a temporary DESTDIR: no entry may be empty or relative (an empty
# entry is the working folder, where anybody may have put a library of the same
# name), and every installed program and library finds each library it links.
# Usage: search-path-test.sh BUILD_FOLDER
set -u
build=${1:?build folder}
command -v readelf >/dev/null && command -v ldd >/dev/null || { echo "readelf or ldd missing"; exit 77; }
failed=0

# Prints "file: entry" for every search-path entry that is empty or relative.
check_paths() {
  local file=$1 paths entry
  paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  [ -z "$paths" ] && return 0
  # A path of empty entries only, or with an empty one at either end or between.
  if [[ $paths == :* || $paths == *: || $paths == *::* ]]; then
    echo "$file: an empty entry in its search path '$paths'"
    return 1
  fi
  local IFS=:
  for entry in $paths; do
    case $entry in
      /* | '$ORIGIN' | '$ORIGIN/'*) ;;
      *) echo "$file: the relative entry '$entry' in its search path"; return 1 ;;
    esac
  done
}

elf_files() {
  find "$1" -maxdepth 1 -type f | while read -r f; do
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$f"
  done
}

count=0
while read -r f; do
  count=$((count + 1))
  check_paths "$f" || failed=1
done < <(elf_files "$build/bin")
[ "$count" -gt 0 ] || { echo "no programs in $build/bin"; exit 1; }

dest=$(mktemp -d) || exit 1
trap 'rm -rf "$dest"' EXIT
if ! DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest/install.log" 2>&1; then
  echo "the install failed:"; tail -20 "$dest/install.log"; exit 1
fi
folder=$dest/usr/lib/orvek-suite
count=0
while read -r f; do
  count=$((count + 1))
  check_paths "$f" || failed=1
  if missing=$(ldd "$f" 2>&1 | grep "not found"); then
    echo "$f (installed) does not find: $missing"
    failed=1
  fi
done < <(elf_files "$folder")
[ "$count" -gt 0 ] || { echo "nothing installed in $folder"; exit 1; }
exit $failed
