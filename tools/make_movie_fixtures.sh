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
CORPUS=$ROOT/tests/fuzz/corpus
GOLDEN=$ROOT/tests/fixtures/movie
# Everything is made into a staging folder beside the corpus first and moved over the checked-in
# files only once every step succeeded, so a failing run leaves them whole.
STAGE=$(mktemp -d "$ROOT/tests/.movie.staging.XXXXXX")
trap 'rm -rf "$STAGE"' EXIT
# A step's output is shown only when it fails.
quiet() {
  "$@" >"$STAGE/log" 2>&1 || { cat "$STAGE/log" >&2; echo "failed: $*" >&2; exit 1; }
}
[ -f "$BUILD/build.ninja" ] || quiet cmake -S "$ROOT" -B "$BUILD" -G Ninja
quiet cmake --build "$BUILD" --target ruxal_movie_fixtures
mkdir -p "$STAGE/corpus/movie_input_stream" "$STAGE/corpus/audio_decoder" "$STAGE/golden"
"$BUILD/tools/ruxal_movie_fixtures" "$STAGE/corpus"
# The sound and wave seeds of the audio targets serve the movie target's sound path too.
cp "$ROOT/tests/fixtures/audio/stereo16.wav" "$STAGE/corpus/movie_input_stream/"
cp "$CORPUS/zph_sound/format5_coder4.zph" "$STAGE/corpus/movie_input_stream/"
python3 "$ROOT/tools/make_movie_golden.py" "$STAGE/golden"
[ -s "$STAGE/golden/half_size_frame0.png" ] || { echo "make_movie_golden.py wrote no picture" >&2; exit 1; }

rm -rf "$CORPUS/movie_input_stream"
mv "$STAGE/corpus/movie_input_stream" "$CORPUS/movie_input_stream"
mkdir -p "$CORPUS/audio_decoder" "$GOLDEN"
mv -f "$STAGE/corpus/audio_decoder/movie_sound.mxi" "$CORPUS/audio_decoder/"
mv -f "$STAGE/golden/half_size_frame0.png" "$GOLDEN/"
