#!/bin/sh
# Programs whose methods and functions take Real or String parameters beside Integer ones
# (calls the in-place path of Integer parameters does not take), each folder one program and
# its Lua twin under the bench_lindrel_games row's name, run the way other/run.sh runs its own.
#   bench/lindrel_games/late_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
