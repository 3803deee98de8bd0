#!/bin/sh
# Two more text programs of shapes the other folders lack (a markup-to-text converter, a
# log-line parser counting per key), run the way other/run.sh runs its own: each folder here
# holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/more_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
