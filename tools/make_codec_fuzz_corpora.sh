#!/usr/bin/env bash
# Rewrites the seed corpora of the codec fuzz targets (tests/fuzz/corpus/olb_lossless,
# olb_lossy, zph_sound) with our own encoders and media writer. Run when a codec's format
# changes, and check the results in.
#   tools/make_codec_fuzz_corpora.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build}
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target ruxal_codec_fuzz_seeds >/dev/null
rm -rf "$ROOT/tests/fuzz/corpus/olb_lossless" "$ROOT/tests/fuzz/corpus/olb_lossy" "$ROOT/tests/fuzz/corpus/zph_sound"
"$BUILD/tools/ruxal_codec_fuzz_seeds" "$ROOT/tests/fuzz/corpus"
