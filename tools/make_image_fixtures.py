#!/usr/bin/python3
"""Remakes the BMP, TGA and JPEG fixtures of the image codec tests, with Pillow's decoding of
each beside it (NAME.rgba: width x height x 4 bytes, rows top to bottom, R G B A), and
Pillow's reading of the PSD document our writer produced (psd_small.pillow.txt).

It also makes the files that the sprite drawing test shows (images/sprite/, 64 x 48): the
8-bit, grey and 32-bit variants that other programs write, and the usual ones beside them,
each with Pillow's decoding. Their PSD documents are written by ImageMagick.

Needs Debian's python3-pil and imagemagick; run with the system interpreter:
    /usr/bin/python3 tools/make_image_fixtures.py
The fixtures are checked in; the build does not run this."""
import os
import struct
import subprocess
import tempfile

from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "images")
W, H = 7, 5


def picture(mode="RGB"):
    im = Image.new("RGBA", (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), (x * 36, y * 60, (x * 13 + y * 29) % 256, 40 + x * 30 + y * 5))
    return im.convert(mode)


def photo(width=96, height=64):
    """A smooth picture with some texture, the kind JPEG is made for."""
    im = Image.new("RGB", (width, height))
    for y in range(height):
        for x in range(width):
            r = int(128 + 100 * ((x / width) - 0.5) + 10 * ((x * y) % 7) / 7)
            g = int(90 + 120 * (y / height))
            b = int(200 - 150 * abs((x + y) / (width + height) - 0.5))
            im.putpixel((x, y), (r, g, b))
    return im


def save_expected(name, path):
    with Image.open(path) as im:
        data = im.convert("RGBA").tobytes()
        assert len(data) == im.size[0] * im.size[1] * 4
    with open(os.path.join(OUT, name + ".rgba"), "wb") as f:
        f.write(data)


def emit(name, write):
    path = os.path.join(OUT, name)
    write(path)
    save_expected(name, path)


def rgb555(r, g, b, a=1):
    return (a << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)


def tga_16(path):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 16, 1)  # bottom-left
    rows = []
    im = picture("RGBA")
    for y in reversed(range(H)):
        for x in range(W):
            r, g, b, a = im.getpixel((x, y))
            rows.append(struct.pack("<H", rgb555(r, g, b, 1 if a >= 128 else 0)))
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def bmp_crafted(path, bits, top_down):
    im = picture("RGB")
    row_size = (W * bits // 8 + 3) & ~3
    rows = []
    order = range(H) if top_down else reversed(range(H))
    for y in order:
        row = b""
        for x in range(W):
            r, g, b = im.getpixel((x, y))
            row += struct.pack("<H", rgb555(r, g, b, 0)) if bits == 16 else bytes((b, g, r))
        rows.append(row + b"\0" * (row_size - len(row)))
    height = -H if top_down else H
    info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, bits, 0, row_size * H, 0, 0, 0, 0)
    data = b"".join(rows)
    head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    with open(path, "wb") as f:
        f.write(head + info + data)


SPRITE_OUT = os.path.join(OUT, "sprite")
SW, SH = 64, 48


def sprite_picture():
    """Every pixel its own colour: a row, column or channel that lands wrong shows."""
    im = Image.new("RGB", (SW, SH))
    for y in range(SH):
        for x in range(SW):
            im.putpixel((x, y), (x * 4, 255 - y * 5, (x * 3 + y * 7) % 256))
    return im


def with_fourth_byte(fourth):
    """RGBA whose alpha band is fourth(x, y): Pillow stores it as a 32-bit bitmap's fourth
    byte and reads such a bitmap back without it."""
    im = sprite_picture().convert("RGBA")
    for y in range(SH):
        for x in range(SW):
            r, g, b, _ = im.getpixel((x, y))
            im.putpixel((x, y), (r, g, b, fourth(x, y)))
    return im


def premultiplied():
    """Colours already multiplied by a varying alpha, as a premultiplied 32-bit TGA holds them."""
    im = Image.new("RGBA", (SW, SH))
    src = sprite_picture()
    for y in range(SH):
        for x in range(SW):
            a = 64 + (x * 191) // (SW - 1)
            r, g, b = src.getpixel((x, y))
            im.putpixel((x, y), (r * a // 255, g * a // 255, b * a // 255, a))
    return im


def magick_psd(mode):
    def write(path):
        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "source.png")
            sprite_picture().convert(mode).save(png)
            space = ["-colorspace", "Gray"] if mode == "L" else []
            # PackBits: the ZIP data ImageMagick writes by default is not read by the engine.
            subprocess.run(["/usr/bin/convert", png] + space + ["-compress", "RLE", path], check=True)
    return write


def sprite_emit(name, write):
    path = os.path.join(SPRITE_OUT, name)
    write(path)
    with Image.open(path) as im:
        assert im.size == (SW, SH), name
        data = im.convert("RGBA").tobytes()
    with open(path + ".rgba", "wb") as f:
        f.write(data)


def sprite_fixtures():
    os.makedirs(SPRITE_OUT, exist_ok=True)
    pic = sprite_picture
    palette = lambda: pic().quantize(256)
    sprite_emit("bmp_8_palette.bmp", lambda p: palette().save(p))
    sprite_emit("bmp_8_gray.bmp", lambda p: pic().convert("L").save(p))
    sprite_emit("tga_8_palette.tga", lambda p: palette().save(p))
    sprite_emit("tga_8_palette_rle.tga", lambda p: palette().save(p, compression="tga_rle"))
    sprite_emit("psd_gray.psd", magick_psd("L"))
    sprite_emit("bmp_32.bmp", lambda p: with_fourth_byte(lambda x, y: (x * 37 + y * 11) % 256).save(p))
    sprite_emit("bmp_32_fourth_zero.bmp", lambda p: with_fourth_byte(lambda x, y: 0).save(p))
    sprite_emit("tga_32_premultiplied.tga", lambda p: premultiplied().save(p))
    sprite_emit("bmp_24.bmp", lambda p: pic().save(p))
    sprite_emit("tga_24.tga", lambda p: pic().save(p))
    sprite_emit("tga_24_rle.tga", lambda p: pic().save(p, compression="tga_rle"))
    sprite_emit("tga_24_top_left.tga", lambda p: pic().save(p, orientation=1))
    sprite_emit("psd_rgb.psd", magick_psd("RGB"))
    sprite_emit("png_palette.png", lambda p: palette().save(p))


def main():
    os.makedirs(OUT, exist_ok=True)
    sprite_fixtures()
    emit("tga_top_left_24.tga", lambda p: picture("RGB").save(p, orientation=1))
    emit("tga_rle_32.tga", lambda p: picture("RGBA").save(p, compression="tga_rle"))
    emit("tga_mapped_rle.tga", lambda p: picture("RGB").quantize(16).save(p, compression="tga_rle"))
    emit("tga_16.tga", tga_16)
    emit("bmp_24.bmp", lambda p: picture("RGB").save(p))
    emit("bmp_8_palette.bmp", lambda p: picture("RGB").quantize(16).save(p))
    emit("bmp_gray.bmp", lambda p: picture("L").save(p))
    emit("bmp_16.bmp", lambda p: bmp_crafted(p, 16, False))
    emit("bmp_top_down.bmp", lambda p: bmp_crafted(p, 24, True))
    emit("jpeg_photo.jpg", lambda p: photo().save(p, quality=90))

    psd = os.path.join(OUT, "psd_small.psd")
    if os.path.exists(psd):
        with Image.open(psd) as im, open(os.path.join(OUT, "psd_small.pillow.txt"), "w") as f:
            f.write("size %d %d mode %s layers %d\n" % (im.size[0], im.size[1], im.mode, len(im.layers)))
            # Pillow 9.4 reads neither a layer's name after a 20-byte mask record nor its
            # pixels (its tile offsets count from the layer block, not the file), so only
            # the rectangles and the merged image are recorded.
            for _name, mode, bbox, _tile in im.layers:
                f.write("layer %s %d %d %d %d\n" % (mode, *bbox))
            f.write("merged %s\n" % im.convert("RGBA").tobytes().hex())


if __name__ == "__main__":
    main()
