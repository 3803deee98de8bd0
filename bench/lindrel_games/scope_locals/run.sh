#!/bin/sh
# Programs whose loop bodies declare locals of their own on every pass (Strings and Integers;
# a class object and Integers; an order object checked against a stock array; a table row
# object formatted by its methods), run the way other/run.sh runs its own: each folder here
# holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/scope_locals/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
