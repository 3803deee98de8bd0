#!/bin/sh
# Text programs written apart from every other set (dates rewritten from year-month-day to
# day/month/year, tags of syllables counted in a Hash, phrases capitalised word by word with
# their acronyms), run the way other/run.sh runs its own: each folder here holds one program
# and its Lua twin under the bench_lindrel_games row's name.
#   bench/lindrel_games/author_text/run.sh BUILD_DIR [core]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../other/run.sh" "$1" "${2:-7}" "$here"
