#!/bin/sh
# Hash and text programs written apart from the suite and other/ (a CSV parse and sum, word
# frequencies in a Hash, a receipt template filled), run the way other/run.sh runs its own: each
# folder here holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/own_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
