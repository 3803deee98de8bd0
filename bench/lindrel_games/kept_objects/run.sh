#!/bin/sh
# A program whose loop body declares two class objects of Integer members and a few locals on
# every pass (a tile and its neighbour on a board, compared by their methods), run the way
# other/run.sh runs its own: each folder here holds one program and its Lua twin under the
# bench_lindrel_games row's name.
#   bench/lindrel_games/kept_objects/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
