#!/bin/sh
# A second set of hash and text programs, timed by the bench_lindrel_games rows of the same
# name (hash, text) through RUXAL_LINDREL_GAMES_DIR / RUXAL_LINDREL_LUA_DIR: each folder here
# holds one program and its Lua twin under the row's name.
#   bench/lindrel_games/other/run.sh BUILD_DIR [core [PROGRAMS_DIR]]
# BUILD_DIR is a Release tree with RUXAL_BENCH=ON (bench_lindrel_games and ruxal_lindrelc
# built); the run is pinned to one core (7 unless given). PROGRAMS_DIR, laid out as this
# folder, runs another set (own_text/run.sh passes its own).
set -e
build=$(cd "$1" && pwd)
core=${2:-7}
script_dir=$(cd "$(dirname "$0")" && pwd)
here=$(cd "${3:-$script_dir}" && pwd)
source_root=$(cd "$script_dir/../../.." && pwd)
out=$(mktemp -d /tmp/ruxal_lindrel_programs_XXXXXX)
trap 'rm -rf "$out"' EXIT
for folder in "$here"/*/; do
  program=$(basename "$folder")
  for lin in "$folder"*.lin; do
    row=$(basename "$lin" .lin)
    mkdir -p "$out/$program/games/$row" "$out/$program/lua"
    "$build/tools/ruxal_lindrelc" -I "$source_root/lindrel/compiler/prelude" -o "$out/$program/games/$row/script.vkx" "$lin"
    cp "$source_root/bench/lindrel_games/programs/ruxal-launcher.xml" "$out/$program/games/$row/"
    cp "$folder$row.lua" "$out/$program/lua/"
    echo "== $program"
    RUXAL_LINDREL_GAMES_DIR="$out/$program/games" RUXAL_LINDREL_LUA_DIR="$out/$program/lua" \
      taskset -c "$core" "$build/bench/lindrel_games/bench_lindrel_games" "$row" | tail -n 1
  done
done
