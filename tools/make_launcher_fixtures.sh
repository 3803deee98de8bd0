#!/usr/bin/env bash
# Makes the small Windows executables that the launcher's executable tests read, with Debian's
# mingw-w64 tools, from the sources in tests/fixtures/launcher/src/, and records beside each
# python3-pefile's reading of it (the tests' outside oracle). Run once when the sources change
# and check the results in; the tests themselves need neither tool.
#   tools/make_launcher_fixtures.sh [BUILD_DIR]    (default: build; it gets ruxal_olbinn_encode)
# Needs: apt-get install mingw-w64 python3-pefile
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build}
OUT=$ROOT/tests/fixtures/launcher
SRC=$OUT/src
PYTHON=/usr/bin/python3

for tool in x86_64-w64-mingw32-gcc x86_64-w64-mingw32-windres i686-w64-mingw32-gcc i686-w64-mingw32-windres; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install mingw-w64" >&2; exit 1; }
done
"$PYTHON" -c 'import pefile' 2>/dev/null || { echo "pefile is missing: apt-get install python3-pefile" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A step's output is shown only when it fails.
quiet() {
  "$@" >"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; echo "failed: $*" >&2; exit 1; }
}
[ -f "$BUILD/build.ninja" ] || quiet cmake -S "$ROOT" -B "$BUILD" -G Ninja
quiet cmake --build "$BUILD" --target ruxal_olbinn_encode
cp "$SRC"/* "$WORK"/
cd "$WORK"

# The coded document ends with its terminating zero byte, as the engine's tools store it.
{ cat coded_launch.xml; printf '\0'; } | "$BUILD/tools/ruxal_olbinn_encode" > coded_launch.bin

# exe NAME ARCH RC: a tiny image (no C library) with the resources of RC.
exe() {
  local name=$1 arch=$2 rc=$3 entry=entry
  [ "$arch" = i686 ] && entry=_entry
  "$arch-w64-mingw32-windres" "$rc" -O coff -o "$name.res.o"
  "$arch-w64-mingw32-gcc" -Os -s -nostdlib -Wl,--entry=$entry -Wl,--no-insert-timestamp -o "$name" main.c "$name.res.o"
}
exe pe32_one.exe i686 one.rc
exe pe64_one.exe x86_64 one.rc
exe pe64_two_languages.exe x86_64 two_languages.rc
exe pe64_coded.exe x86_64 coded.rc
exe pe64_wrapper.exe x86_64 wrapper.rc
# A download cut short: the game's executable without the last part of its resource data.
head -c $(( $(stat -c %s pe64_one.exe) - 100 )) pe64_one.exe > pe64_damaged.exe

# Everything is made before the fixtures change: a failing step leaves the checked-in files
# whole. The staged files move over them from a folder on the same file system.
STAGE=$(mktemp -d "$OUT/../.launcher.staging.XXXXXX")
trap 'rm -rf "$WORK" "$STAGE"' EXIT
for f in pe32_one.exe pe64_one.exe pe64_two_languages.exe pe64_coded.exe pe64_wrapper.exe; do
  cp "$f" "$STAGE/$f"
  "$PYTHON" "$ROOT/tools/pefile_launch_resources.py" "$f" > "$STAGE/$f.pefile.txt"
done
cp pe64_damaged.exe "$STAGE/"
mv -f "$STAGE"/* "$OUT/"
ls -l "$OUT"
