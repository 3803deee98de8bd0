#!/bin/sh
# Remakes tests/fixtures/sox/: wave files written by SoX (Debian's sox package), each with the
# sample bytes SoX reads from it beside it (NAME.pcm, the file's own encoding). Samples above
# 16 bits and more than two channels come in the extensible format; the others in plain PCM;
# one A-law file, which the wave reader refuses.
#     apt-get install sox && sh tools/make_sox_fixtures.sh
# The fixtures are checked in; the build does not run this.
set -eu
command -v sox >/dev/null || { echo "SoX is missing: apt-get install sox" >&2; exit 1; }
out=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/sox
mkdir -p "$out"
# Written beside the fixtures and moved over them only once every file was made, so a failing
# run leaves the checked-in files whole.
stage=$(mktemp -d "$out/../.sox.staging.XXXXXX")
trap 'rm -rf "$stage"' EXIT

write() {  # NAME RATE CHANNELS SAMPLE-OPTIONS SECONDS TONES...
  name=$1 rate=$2 channels=$3 sample=$4 seconds=$5
  shift 5
  # shellcheck disable=SC2086
  sox -D -n -r "$rate" -c "$channels" $sample "$stage/$name" synth "$seconds" "$@"
  sox -D "$stage/$name" -t raw "$stage/$name.pcm"
}
write s16_stereo.wav 22050 2 "-b 16" 0.01 sine 440 sine 660
write u8_mono.wav 11025 1 "-b 8" 0.01 sine 300
write s24_mono.wav 48000 1 "-b 24" 0.005 sine 1000
write s16_six.wav 44100 6 "-b 16" 0.002 sine 500
write s32_stereo.wav 32000 2 "-b 32" 0.003 sine 700 sine 900
write alaw.wav 8000 1 "-e a-law" 0.01 sine 300
rm -f "$stage/alaw.wav.pcm" "$out/alaw.wav.pcm"
mv -f "$stage"/* "$out/"
