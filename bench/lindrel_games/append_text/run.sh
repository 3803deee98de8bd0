#!/bin/sh
# Two text programs that build their texts by appending (a price list padded into columns; labels
# made from titles character by character), run the way other/run.sh runs its own: each folder
# here holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/append_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
