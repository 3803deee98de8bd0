#!/bin/sh
# Text programs written apart from every other set (shipping labels padded to columns, names
# written with their initials counted in a Hash, prices in cents written with a decimal point
# and joined into lines), run the way other/run.sh runs its own: each folder here holds one
# program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/fresh_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
