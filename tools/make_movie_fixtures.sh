#!/usr/bin/env bash
# Rewrites the movie fixtures: the seeds of the movie input stream fuzz target (and a movie
# with sound for the audio decoder target), written by our own media writer and encoders, and
# the golden picture of the movie drawing test (made by make_movie_golden.py from the test
# pictures' formula, without our codecs or paint code). Run when a format changes, and check
# the results in.
#   tools/make_movie_fixtures.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build}
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target ruxal_movie_fixtures >/dev/null
rm -rf "$ROOT/tests/fuzz/corpus/movie_input_stream"
rm -f "$ROOT/tests/fuzz/corpus/audio_decoder/movie_sound.mxi"
"$BUILD/tools/ruxal_movie_fixtures" "$ROOT/tests/fuzz/corpus"
# The sound and wave seeds of the audio targets serve the movie target's sound path too.
cp "$ROOT/tests/fixtures/audio/stereo16.wav" "$ROOT/tests/fuzz/corpus/movie_input_stream/"
cp "$ROOT/tests/fuzz/corpus/zph_sound/format5_coder4.zph" "$ROOT/tests/fuzz/corpus/movie_input_stream/"
python3 "$ROOT/tools/make_movie_golden.py"
