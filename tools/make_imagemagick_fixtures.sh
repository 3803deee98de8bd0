#!/bin/sh
# Remakes tests/fixtures/imagemagick/: bitmaps and TGA pictures written by ImageMagick and by netpbm
# (Debian's imagemagick and netpbm packages) in the variants our readers take, each with the
# picture ImageMagick reads back from the file beside it (NAME.rgba: rows top to bottom, R G B A).
#     apt-get install imagemagick netpbm && sh tools/make_imagemagick_fixtures.sh
# The fixtures are checked in; the build does not run this.
set -eu
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "ImageMagick is missing: apt-get install imagemagick" >&2; exit 1; }
command -v ppmtotga >/dev/null || { echo "netpbm is missing: apt-get install netpbm" >&2; exit 1; }
out=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/imagemagick
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# A 13 x 7 picture (an odd width, so bitmap rows are padded): blocks of colour, half-clear green,
# a three-quarter yellow point; its opaque and six-colour versions.
"$convert" -size 13x7 xc:none -fill '#ff0000' -draw 'rectangle 0,0 4,3' -fill '#00ff0080' \
  -draw 'rectangle 5,0 12,3' -fill '#0000ff' -draw 'rectangle 0,4 6,6' -fill '#ffff00c0' \
  -draw 'point 10,5' -fill '#808080' -draw 'rectangle 7,4 9,6' "$work/alpha.png"
"$convert" "$work/alpha.png" -background '#204060' -alpha remove -alpha off "$work/opaque.png"
"$convert" "$work/opaque.png" -colors 6 "$work/six.png"
# 23 x 9 in about 200 colours, and the 256 grey levels in 16 x 16 (the bitmap reader's grey ramp).
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
pixels = bytes(c for y in range(9) for x in range(23) for c in ((x * 11) % 256, (y * 29) % 256, ((x + y) * 7) % 256))
open(work + "/many.ppm", "wb").write(b"P6 23 9 255\n" + pixels)
open(work + "/ramp.pgm", "wb").write(b"P5 16 16 255\n" + bytes(range(256)))
PY

reference() {  # NAME
  name=$1
  # -auto-orient: the rows in the order the file's origin bits give (ImageMagick keeps them as stored).
  "$convert" "$out/$name" -auto-orient -depth 8 "rgba:$out/$name.rgba"
}
write() {  # NAME SOURCE FORMAT OPTIONS...
  name=$1 source=$2 format=$3
  shift 3
  "$convert" "$work/$source" "$@" "$format:$out/$name"
  reference "$name"
}
# Plain bitmaps (ImageMagick's own default for 8 bits is RLE).
write bmp3_24.bmp opaque.png BMP3 -type TrueColor
write bmp3_8.bmp many.ppm BMP3 -type Palette -compress None
write bmp3_8_grey.bmp ramp.pgm BMP3 -type Palette -compress None
# TGA: true colour with and without alpha, colour-mapped, each plain and RLE.
write tga_24.tga opaque.png TGA -type TrueColor
write tga_24_rle.tga opaque.png TGA -type TrueColor -compress RLE
write tga_32.tga alpha.png TGA -type TrueColorAlpha
write tga_32_rle.tga alpha.png TGA -type TrueColorAlpha -compress RLE
write tga_mapped.tga six.png TGA -type Palette
write tga_mapped_rle.tga six.png TGA -type Palette -compress RLE
write tga_mapped_many.tga many.ppm TGA -type Palette
# netpbm: a bitmap, and TGA with an image name in the ID field, run-length, plain and colour-mapped.
ppmtobmp "$work/many.ppm" > "$out/netpbm_24.bmp" && reference netpbm_24.bmp
ppmtotga -rgb "$work/many.ppm" > "$out/netpbm_rle.tga" && reference netpbm_rle.tga
ppmtotga -rgb -norle "$work/many.ppm" > "$out/netpbm_plain.tga" && reference netpbm_plain.tga
ppmtotga -cmap "$work/many.ppm" > "$out/netpbm_mapped.tga" && reference netpbm_mapped.tga
