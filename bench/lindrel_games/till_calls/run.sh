#!/bin/sh
# Methods of numbers asked of every object of a member array, a method of an Integer and a Real
# whose answer a recursive function takes apart, run the way other/run.sh runs its own: each
# folder here holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/till_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
