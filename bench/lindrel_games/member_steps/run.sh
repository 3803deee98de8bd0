#!/bin/sh
# Members of the this object, of objects handed to a function and globals counted, stepped by
# their operators, run the way other/run.sh runs its own: each folder here holds one program and
# its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/member_steps/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
