#!/bin/sh
# Recursive methods with Integer parameters that return from inside a loop's scope, its locals
# standing, beside calls of a method and a function from that loop, run the way other/run.sh
# runs its own: each folder here holds one program and its Lua twin under the
# bench_lindrel_games row's name.
#   bench/lindrel_games/route_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
