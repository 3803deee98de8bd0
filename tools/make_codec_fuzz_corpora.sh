#!/usr/bin/env bash
# Rewrites the seed corpora of the codec fuzz targets (tests/fuzz/corpus/olb_lossless,
# olb_lossy, zph_sound) with our own encoders and media writer, the Huffman decoder's seeds whose
# shared trees freeze (huffman_decoder/frozen_*; its other seeds come from tools/make_fuzz_corpora.sh),
# and those of the graphics library's readers (material_xml, shader_descriptor, shader_binary_library, render_buffer, render_context) and
# image readers (psd_reader, image_content; TGA, JPEG, PNG and PSD fixtures are added as they are,
# and the files other programs write, tests/fixtures/foreign, to the image, audio and XML readers),
# and skins (skin_pages).
# Run when a codec's or reader's format changes, and check the results in.
#   tools/make_codec_fuzz_corpora.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build}
[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target ruxal_codec_fuzz_seeds >/dev/null
for target in olb_lossless olb_lossy zph_sound material_xml shader_descriptor shader_binary_library render_buffer render_context psd_reader image_content skin_pages; do
  rm -rf "$ROOT/tests/fuzz/corpus/$target"
done
"$BUILD/tools/ruxal_codec_fuzz_seeds" "$ROOT/tests/fuzz/corpus"
fixtures=$ROOT/tests/fixtures/images
# The audio decoder factory: ZPH seeds of the sound target and the wave fixture.
mkdir -p "$ROOT/tests/fuzz/corpus/audio_decoder"
cp "$ROOT"/tests/fuzz/corpus/zph_sound/format5_coder4.zph "$ROOT"/tests/fuzz/corpus/zph_sound/format261_coder16.zph \
  "$ROOT"/tests/fuzz/corpus/zph_sound/format5_coder2.zph "$ROOT/tests/fixtures/audio/stereo16.wav" "$ROOT/tests/fuzz/corpus/audio_decoder/"
cp "$fixtures/psd_small.psd" "$ROOT/tests/fuzz/corpus/psd_reader/small.psd"
for f in tga_top_left_24.tga tga_rle_32.tga tga_mapped_rle.tga tga_16.tga jpeg_photo.jpg psd_small.psd composition_flat.png; do
  cp "$fixtures/$f" "$ROOT/tests/fuzz/corpus/image_content/"
done
# Files laid out the way other programs write them (tools/make_foreign_file_fixtures.py).
foreign=$ROOT/tests/fixtures/foreign
cp "$foreign"/*.bmp "$foreign"/*.tga "$foreign"/*.psd "$ROOT/tests/fuzz/corpus/image_content/"
cp "$foreign"/psd_*.psd "$ROOT/tests/fuzz/corpus/psd_reader/"
cp "$foreign"/*.wav "$ROOT/tests/fuzz/corpus/audio_decoder/"
mkdir -p "$ROOT/tests/fuzz/corpus/xml_reader"
cp "$foreign"/*.xml "$ROOT/tests/fuzz/corpus/xml_reader/"
