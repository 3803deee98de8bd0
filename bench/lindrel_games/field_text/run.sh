#!/bin/sh
# Two text programs written apart from every other set (records written as "id:N|qty:N|tag:T"
# and read back field by field; sentences built from a word list and walked word by word for
# their initials), run the way other/run.sh runs its own: each folder here holds one program
# and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/field_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
