#!/bin/sh
# Remakes tests/fixtures/imagemagick/: PNG, JPEG, bitmaps and TGA pictures written by ImageMagick and netpbm
# (Debian's imagemagick and netpbm packages) in the variants our readers take, each with the
# picture ImageMagick reads back from the file beside it (NAME.rgba: rows top to bottom, R G B A).
#     apt-get install imagemagick netpbm && sh tools/make_imagemagick_fixtures.sh
# The fixtures are checked in; the build does not run this.
set -eu
convert=${CONVERT:-/usr/bin/convert}
[ -x "$convert" ] || { echo "ImageMagick is missing: apt-get install imagemagick" >&2; exit 1; }
command -v ppmtotga >/dev/null || { echo "netpbm is missing: apt-get install netpbm" >&2; exit 1; }
out=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/imagemagick
work=$(mktemp -d)
mkdir -p "$out"
# The pictures are written beside the fixtures and moved over them only once every one was
# made, so a failing run leaves the checked-in files whole.
stage=$(mktemp -d "$out/../.imagemagick.staging.XXXXXX")
trap 'rm -rf "$work" "$stage"' EXIT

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
# 40 x 24, smooth colour and an alpha ramp, for PNG and JPEG.
w, h = 40, 24
rgb = bytes(c for y in range(h) for x in range(w) for c in ((x * 6) % 256, (y * 10) % 256, (x * y * 3) % 256))
open(work + "/photo.ppm", "wb").write(b"P6 40 24 255\n" + rgb)
rgba = bytes(c for y in range(h) for x in range(w) for c in ((x * 6) % 256, (y * 10) % 256, (x * y * 3) % 256, (x * y * 7) % 256))
open(work + "/alpha.pam", "wb").write(b"P7\nWIDTH 40\nHEIGHT 24\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + rgba)
PY

reference() {  # NAME
  name=$1
  # -auto-orient: the rows in the order the file's origin bits give (ImageMagick keeps them as stored).
  "$convert" "$stage/$name" -auto-orient -depth 8 "rgba:$stage/$name.rgba"
}
write() {  # NAME SOURCE FORMAT OPTIONS...
  name=$1 source=$2 format=$3
  shift 3
  # Without profiles, comments and dates, so the files come out the same each time.
  "$convert" "$work/$source" -strip -define png:exclude-chunk=date,time "$@" "$format:$stage/$name"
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
# PNG: interlaced, 16-bit, palettes (one with transparency), grey with and without alpha, 1 bit.
write png_rgba.png alpha.pam PNG
write png_interlaced.png alpha.pam PNG -interlace PNG
write png_16.png alpha.pam PNG64
write png_rgb16.png photo.ppm PNG48
write png_16_interlaced.png alpha.pam PNG64 -interlace PNG
write png_palette.png photo.ppm PNG -colors 30
write png_palette_trns.png alpha.pam PNG8 -colors 30
write png_grey.png photo.ppm PNG -colorspace Gray
write png_grey_alpha.png alpha.pam PNG -colorspace Gray
write png_1bit.png photo.ppm PNG -monochrome
write png_grey16.png photo.ppm PNG -colorspace Gray -depth 16
# JPEG: baseline, progressive, grey, CMYK, no subsampling, restarts, optimised tables.
write jpg_baseline.jpg photo.ppm JPEG -quality 90
write jpg_progressive.jpg photo.ppm JPEG -quality 90 -interlace Plane
write jpg_grey.jpg photo.ppm JPEG -colorspace Gray
write jpg_cmyk.jpg photo.ppm JPEG -colorspace CMYK
write jpg_444.jpg photo.ppm JPEG -sampling-factor 4:4:4
write jpg_restart.jpg photo.ppm JPEG -define jpeg:restart-interval=1
write jpg_optimized.jpg photo.ppm JPEG -define jpeg:optimize-coding=true
write jpg_422_prog.jpg photo.ppm JPEG -sampling-factor 4:2:2 -interlace Plane
# netpbm: a bitmap, and TGA with an image name in the ID field, run-length, plain and colour-mapped.
# (One command a line: a failure left of && would not stop the script.)
ppmtobmp "$work/many.ppm" > "$stage/netpbm_24.bmp"
reference netpbm_24.bmp
ppmtotga -rgb "$work/many.ppm" > "$stage/netpbm_rle.tga"
reference netpbm_rle.tga
ppmtotga -rgb -norle "$work/many.ppm" > "$stage/netpbm_plain.tga"
reference netpbm_plain.tga
ppmtotga -cmap "$work/many.ppm" > "$stage/netpbm_mapped.tga"
reference netpbm_mapped.tga
mv -f "$stage"/* "$out/"
