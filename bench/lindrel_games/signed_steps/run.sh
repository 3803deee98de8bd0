#!/bin/sh
# Methods whose statements negate numbers (a speed turned round at a wall, a drag against the
# speed) beside a function of Reals, run the way other/run.sh runs its own: each folder here
# holds one program and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/signed_steps/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
