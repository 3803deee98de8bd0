#!/bin/sh
# A text program of a game's log kept in String arrays: lines made from names and words kept
# in arrays, read back by index and counted by name. Run the way other/run.sh runs its own.
#   bench/lindrel_games/element_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
