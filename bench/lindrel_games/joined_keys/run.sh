#!/bin/sh
# Hash programs whose keys are joined from parts as a game's tables are read: a quest journal
# kept in a class's Hash member and advanced through its methods by "quest/field" names.
# Run the way other/run.sh runs its own: each folder holds one program and its Lua twin under
# the bench_lindrel_games row's name.
#   bench/lindrel_games/joined_keys/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
