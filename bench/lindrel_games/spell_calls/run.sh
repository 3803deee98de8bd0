#!/bin/sh
# Recursive methods of Reals that walk a tree kept in a class object's arrays, beside a function
# of three Reals they ask on most steps, run the way other/run.sh runs its own: each folder here
# holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/spell_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
