#!/bin/sh
# A program that hands class objects to functions and methods by value on every step and
# declares an object of its own in a function it calls, run the way other/run.sh runs its own:
# each folder here holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/value_objects/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
