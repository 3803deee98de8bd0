#!/bin/sh
# Hash programs of a game's tables read by name: a shop's prices looked up by item names kept in
# an Array, and a battle's stats read and written under names joined from a hero's and a stat's.
# Run the way other/run.sh runs its own: each folder holds one program and its Lua twin under
# the bench_lindrel_games row's name.
#   bench/lindrel_games/keyed_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
