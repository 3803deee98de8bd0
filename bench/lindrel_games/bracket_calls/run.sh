#!/bin/sh
# Recursive methods of a class object that call other objects' methods and a function of Reals,
# run the way other/run.sh runs its own: each folder here holds one program and its Lua twin
# under the bench_lindrel_games row's name.
#   bench/lindrel_games/bracket_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
