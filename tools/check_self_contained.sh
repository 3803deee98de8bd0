#!/usr/bin/env bash
# Compiles every library source on its own (syntax only), as a build without unity batches
# does: a file that leans on what its batch neighbours included fails here and is named.
#   tools/check_self_contained.sh [JOBS]     (needs a configured build/ for the generated headers)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
[ -d build/rxs2/generated ] || { echo "configure build/ first (./build.sh test)" >&2; exit 2; }
flags=(-std=c++20 -fsyntax-only -w -I. -Ibuild/rxs2/generated -Iport/android/include -Isdl3/include
  -isystem /usr/include/freetype2 -isystem /usr/include/fribidi -isystem /usr/include/libpng16
  -DSPDLOG_SHARED_LIB -DSPDLOG_FMT_EXTERNAL -DSPDLOG_COMPILED_LIB -DFMT_SHARED)
failed=$(mktemp)
trap 'rm -f "$failed"' EXIT
find base system media vm lindrel common scene3d platform rxs2 motion calmeth sorvath bindings host \
  launcher port sdl3 -name '*.cpp' -print0 |
  xargs -0 -P "$jobs" -I{} sh -c 'out=$(g++ "$@" {} 2>&1 | grep -m1 "error:") && echo "{}: $out"' _ "${flags[@]}" \
  >>"$failed" || true
if [ -s "$failed" ]; then
  sort "$failed"
  echo "$(wc -l <"$failed") sources do not compile on their own" >&2
  exit 1
fi
echo "every library source compiles on its own"
