#!/bin/sh
# Two text programs written apart from every other set, whose loops branch on words compared
# with constants and declare their locals (numbers, texts, a class object) pass by pass: a
# stack machine's command lines split and dispatched by their first word ("commands"), and a
# roster of students, one object a pass, graded by a method and their names ordered
# ("roster"). Run the way other/run.sh runs its own: each folder here holds one program and its
# Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/branch_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
