#!/bin/sh
# Two class-object programs written apart from every other set, as an author writes them: a
# shop's shelf of item objects in an array, sold from and restocked by their methods with
# Integer arguments, the takings kept per name in a Hash ("shop"), and bodies moving in a box,
# each stepped and bounced by its methods, their energies summed ("bodies"). Run the way
# other/run.sh runs its own: each folder here holds one program and its Lua twin under the
# bench_lindrel_games row's name.
#   bench/lindrel_games/method_calls/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
