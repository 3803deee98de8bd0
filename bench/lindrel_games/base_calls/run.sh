#!/bin/sh
# Methods a derived class overrides, called through a reference to the base class with an
# Integer and a Real, beside methods every kind inherits, run the way other/run.sh runs its
# own: each folder here holds one program and its Lua twin under the bench_lindrel_games row's
# name.
#   bench/lindrel_games/base_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
