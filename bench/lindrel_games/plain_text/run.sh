#!/bin/sh
# Two text programs written apart from every other set (settings lines written as name=value
# pairs and read back pair by pair, sentences searched for keywords and walked word by word),
# run the way other/run.sh runs its own: each folder here holds one program and its Lua twin
# under the bench_lindrel_games row's name.
#   bench/lindrel_games/plain_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
