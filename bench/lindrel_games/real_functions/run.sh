#!/bin/sh
# Functions of Real parameters called with Real locals, members and worked-out numbers, and
# methods of Reals, run the way other/run.sh runs its own: each folder here holds one program
# and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/real_functions/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
