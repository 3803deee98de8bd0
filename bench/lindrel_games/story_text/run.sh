#!/bin/sh
# Hash and text programs of a story's script: save flags named by chapter and scene set in the
# order a player meets them and read back, and dialogue lines formatted for a backlog. Run the
# way other/run.sh runs its own: each folder holds one program and its Lua twin under the
# bench_lindrel_games row's name.
#   bench/lindrel_games/story_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
