#!/usr/bin/env python3
"""Remakes tests/fixtures/foreign/: BMP, TGA, WAV, XML and PSD files laid out the way image editors,
audio tools and XML editors write them (not the way our own writers do), each image with the
picture it must decode to beside it (NAME.rgba: rows top to bottom, R G B A; a layered
document's frames one after the other).

Standard library only:
    python3 tools/make_foreign_file_fixtures.py
The fixtures are checked in; the build does not run this."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "foreign")
W, H = 5, 3


def colour(x, y):
    return (10 + x * 50, 20 + y * 90, (x * 37 + y * 71) % 256)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def write_rgba(name, rows):
    """rows: top to bottom, each a list of (r, g, b, a)."""
    write(name + ".rgba", bytes(c for row in rows for px in row for c in px))


def picture(alpha=lambda x, y: 255):
    return [[colour(x, y) + (alpha(x, y),) for x in range(W)] for y in range(H)]


# ---- BMP ------------------------------------------------------------------------------------

def bmp(bits, rows_bytes, palette=b"", header_size=40, compression=0, colours_used=0, gap=b"",
        height=None, extra_header=b""):
    """rows_bytes: file order. The file-size and image-size fields are 0, as several writers
    leave them; a gap between the palette and the pixels is pointed over by the offset."""
    info = struct.pack("<IiiHHIIiiII", header_size, W, H if height is None else height, 1, bits,
                       compression, 0, 2835, 2835, colours_used, 0) + extra_header
    offset = 14 + len(info) + len(palette) + len(gap)
    head = b"BM" + struct.pack("<IHHI", 0, 0, 0, offset)
    return head + info + palette + gap + b"".join(rows_bytes)


def padded(row):
    return row + b"\xAB" * (-len(row) % 4)  # junk padding: only the row size says where a row ends


def make_bmp():
    pic = picture()
    # 24 bits, bottom-up, width 5: 15 bytes of pixels and one byte of padding per row.
    rows = [padded(b"".join(bytes((b, g, r)) for r, g, b, _ in pic[y])) for y in reversed(range(H))]
    write("bmp_24_padded.bmp", bmp(24, rows))
    write_rgba("bmp_24_padded.bmp", pic)

    # 32 bits BI_RGB stored top-down; the fourth byte is 0 (unused) as most writers leave it.
    rows = [b"".join(bytes((b, g, r, 0)) for r, g, b, _ in pic[y]) for y in range(H)]
    write("bmp_32_top_down.bmp", bmp(32, rows, height=-H))
    write_rgba("bmp_32_top_down.bmp", pic)

    # 8 bits with a 6-colour palette (colours used 6) and two bytes between palette and pixels.
    colours = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (200, 100, 50), (255, 255, 255)]
    index = lambda x, y: (x + 2 * y) % len(colours)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    rows = [padded(bytes(index(x, y) for x in range(W))) for y in reversed(range(H))]
    write("bmp_8_six_colours.bmp", bmp(8, rows, palette, colours_used=len(colours), gap=b"\0\0"))
    write_rgba("bmp_8_six_colours.bmp", [[colours[index(x, y)] + (255,) for x in range(W)] for y in range(H)])

    # 16 bits BI_RGB is 5-5-5 with the top bit unused (set here, as some writers leave it).
    q = lambda c: (c >> 3) * 255 // 31
    rows = [padded(b"".join(struct.pack("<H", 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                            for r, g, b, _ in pic[y])) for y in reversed(range(H))]
    write("bmp_16_555.bmp", bmp(16, rows))
    write_rgba("bmp_16_555.bmp", [[(q(r), q(g), q(b), 255) for r, g, b, _ in row] for row in pic])

    # Variants outside the plain subset this reader takes: each must be refused cleanly.
    rows24 = [padded(b"".join(bytes((b, g, r)) for r, g, b, _ in pic[y])) for y in reversed(range(H))]
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    v5_tail = masks + b"BGRs" + b"\0" * 36 + struct.pack("<IIII", 0, 0, 0, 4) + b"\0" * 0
    write("bmp_v5_header.bmp", bmp(24, rows24, header_size=124, extra_header=v5_tail + b"\0" * (124 - 40 - len(v5_tail))))
    rows565 = [padded(b"".join(struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) for r, g, b, _ in pic[y]))
               for y in reversed(range(H))]
    write("bmp_16_bitfields.bmp", bmp(16, rows565, palette=struct.pack("<III", 0xF800, 0x07E0, 0x001F), compression=3))
    pal16 = b"".join(bytes((c * 16, c * 16, c * 16, 0)) for c in range(3))
    write("bmp_4_palette.bmp", bmp(4, [padded(bytes([0x01, 0x20, 0x10])) for _ in range(H)], pal16, colours_used=3))
    rle = b"".join(bytes((W, y)) + b"\0\0" for y in range(H)) + b"\0\1"
    write("bmp_8_rle.bmp", bmp(8, [rle], pal16, compression=1, colours_used=3))


# ---- TGA ------------------------------------------------------------------------------------

FOOTER = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"


def tga_header(image_type, depth, descriptor, ident=b"", map_first=0, map_length=0, map_bits=0):
    return (struct.pack("<BBBHHBHHHHBB", len(ident), 1 if map_length else 0, image_type, map_first, map_length,
                        map_bits, 0, 0, W, H, depth, descriptor) + ident)


def stored_rows(rows, descriptor):
    """Picture rows (top to bottom) in the order and direction the descriptor's bits say."""
    out = rows if descriptor & 0x20 else list(reversed(rows))
    return [list(reversed(r)) for r in out] if descriptor & 0x10 else out


def make_tga():
    pic = picture()
    bgr = lambda px: bytes((px[2], px[1], px[0]))
    for name, descriptor in (("bottom_left", 0x00), ("bottom_right", 0x10), ("top_left", 0x20),
                             ("top_right", 0x30)):
        body = b"".join(bgr(px) for row in stored_rows(pic, descriptor) for px in row)
        write("tga_24_%s.tga" % name, tga_header(2, 24, descriptor, b"painted") + body + FOOTER)
        write_rgba("tga_24_%s.tga" % name, pic)

    # Run-length packets that cross rows: a run of 4 and literals of 6 and 5 over rows of 5.
    flat = [(9, 8, 7, 255)] * 4 + [px for row in pic for px in row][4:]
    rows = [flat[y * W:(y + 1) * W] for y in range(H)]
    pixels = [px for row in rows for px in row]
    packets = bytes((0x80 | 3,)) + bgr(pixels[0])
    packets += bytes((5,)) + b"".join(bgr(p) for p in pixels[4:10])
    packets += bytes((4,)) + b"".join(bgr(p) for p in pixels[10:15])
    write("tga_24_rle_rows.tga", tga_header(10, 24, 0x20, b"rle") + packets + FOOTER)
    write_rgba("tga_24_rle_rows.tga", rows)

    # A true-colour picture that keeps a colour map of three 16-bit entries before its pixels.
    body = b"".join(bgr(px) for row in reversed(pic) for px in row)
    write("tga_24_with_colour_map.tga",
          tga_header(2, 24, 0, b"id", map_length=3, map_bits=16) + b"\x11\x22" * 3 + body + FOOTER)
    write_rgba("tga_24_with_colour_map.tga", pic)

    # A colour map that starts at entry 3: pixel values 3 to 6 name its four entries.
    entries = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (250, 200, 150)]
    index = lambda x, y: (x + y) % 4
    body = b"".join(bytes((3 + index(x, y),)) for y in reversed(range(H)) for x in range(W))
    cmap = b"".join(bytes((b, g, r)) for r, g, b in entries)
    write("tga_mapped_first_entry.tga",
          tga_header(1, 8, 0, b"", map_first=3, map_length=4, map_bits=24) + cmap + body + FOOTER)
    write_rgba("tga_mapped_first_entry.tga", [[entries[index(x, y)] + (255,) for x in range(W)] for y in range(H)])

    # 16 bits: with one attribute bit the top bit is alpha; without, the top bit means nothing.
    q = lambda c: (c >> 3) * 255 // 31
    clear = lambda x, y: (x + y) % 2 == 0  # top bit cleared on these pixels
    for name, descriptor in (("attribute", 0x01), ("no_attribute", 0x00), ("top_right", 0x31)):
        order = stored_rows([[(x, y) for x in range(W)] for y in range(H)], descriptor)
        body = b"".join(struct.pack("<H", (0 if clear(x, y) else 0x8000) | (pic[y][x][0] >> 3) << 10 |
                                    (pic[y][x][1] >> 3) << 5 | pic[y][x][2] >> 3)
                        for row in order for x, y in row)
        write("tga_16_%s.tga" % name, tga_header(2, 16, descriptor) + body + FOOTER)
        write_rgba("tga_16_%s.tga" % name,
                   [[(q(pic[y][x][0]), q(pic[y][x][1]), q(pic[y][x][2]),
                      0 if descriptor & 0x0F and clear(x, y) else 255) for x in range(W)] for y in range(H)])

    # Grey and 15-bit depth are outside what the reader takes.
    write("tga_grey.tga", tga_header(3, 8, 0) + bytes(W * H) + FOOTER)
    write("tga_15_bits.tga", tga_header(2, 15, 0) + bytes(2 * W * H) + FOOTER)


# ---- WAV ------------------------------------------------------------------------------------

def chunk(cid, body, stated=None):
    return cid + struct.pack("<I", len(body) if stated is None else stated) + body + b"\0" * (len(body) & 1)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(channels, rate, bits, extended=True):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    return chunk(b"fmt ", body + (struct.pack("<H", 0) if extended else b""))


def make_wav():
    info = chunk(b"LIST", b"INFO" + chunk(b"INAM", b"take\0") + chunk(b"ISFT", b"ed\0"))
    # 16-bit stereo: LIST and fact before an 18-byte fmt, as editors write them.
    pcm16 = b"".join(struct.pack("<hh", i * 1000 - 5000, 3000 - i * 700) for i in range(9))
    write("wav_16_list_fact_first.wav", riff(info, chunk(b"fact", struct.pack("<I", 9)), fmt(2, 48000, 16), chunk(b"data", pcm16)))
    write("wav_16_list_fact_first.wav.pcm", pcm16)
    # 8-bit unsigned mono with an odd data chunk: the pad byte after it is not a sample.
    pcm8 = bytes((128 + 40 * ((i % 5) - 2)) & 0xFF for i in range(7))
    write("wav_8_odd_data.wav", riff(fmt(1, 11025, 8, extended=False), chunk(b"data", pcm8), info))
    write("wav_8_odd_data.wav.pcm", pcm8)
    # 24-bit mono.
    pcm24 = b"".join(struct.pack("<i", v)[:3] for v in (0, 8388607, -8388608, 123456, -654321))
    write("wav_24_mono.wav", riff(fmt(1, 96000, 24), chunk(b"data", pcm24)))
    write("wav_24_mono.wav.pcm", pcm24)
    # A cut download: the data chunk states 4,000 bytes and 12 arrived.
    cut = riff(fmt(2, 44100, 16), chunk(b"data", pcm16, stated=4000))[:44 + 2 + 12]
    write("wav_16_cut_download.wav", cut)
    write("wav_16_cut_download.wav.pcm", pcm16[:12])


# ---- XML ------------------------------------------------------------------------------------

XML_TEXT = (
    '<?xml version="1.0" encoding="%s" standalone="yes"?>\r\n'
    '<!-- saved by an editor -->\r\n'
    '<?editor layout="wide"?>\r\n'
    '<!DOCTYPE scene [\r\n'
    '  <!ELEMENT scene (item*)>\r\n'
    '  <!ATTLIST item name CDATA #REQUIRED>\r\n'
    '  <!-- the kind\'s default is "a>b" -->\r\n'
    '  <!ATTLIST item kind CDATA "a>b">\r\n'
    '  <!ENTITY maker "Studio &#233;">\r\n'
    ']>\r\n'
    "<scene version='2' title = \"T&amp;S\" >\r"
    "  <item name='face&#x1F600;' kind=\"a&lt;b\"/>\r"
    '  <text>line one\r\n  line two &maker;</text>\r\n'
    '  <code><![CDATA[if (a < b && c) { }]]></code>\r\n'
    '</scene>\r\n')


def make_xml():
    write("xml_utf8_bom.xml", b"\xEF\xBB\xBF" + (XML_TEXT % "UTF-8").encode("utf-8"))
    write("xml_utf16le_bom.xml", b"\xFF\xFE" + (XML_TEXT % "UTF-16").encode("utf-16-le"))
    write("xml_utf16be_bom.xml", b"\xFE\xFF" + (XML_TEXT % "UTF-16").encode("utf-16-be"))


# ---- PSD ------------------------------------------------------------------------------------

def psd_layer(name, rect, channels, section=None, flags=0x08):
    """channels: list of (id, bytes stored for the channel: compression word and data)."""
    top, left, bottom, right = rect
    record = struct.pack(">iiiiH", top, left, bottom, right, len(channels))
    record += b"".join(struct.pack(">hI", cid, len(data)) for cid, data in channels)
    pascal = bytes((len(name),)) + name.encode("latin-1")
    pascal += b"\0" * (-len(pascal) % 4)
    blocks = b""
    units = name.encode("utf-16-be")
    luni = struct.pack(">I", len(name)) + units
    luni += b"\0" * (-len(luni) % 4)
    blocks += b"8BIMluni" + struct.pack(">I", len(luni)) + luni
    if section is not None:
        lsct = struct.pack(">I", section) + b"8BIMpass"
        blocks += b"8BIMlsct" + struct.pack(">I", len(lsct)) + lsct
    ranges = struct.pack(">II", 0x0000FFFF, 0x0000FFFF) * 5  # composite and four channels: all pass
    extra = struct.pack(">I", 0) + struct.pack(">I", len(ranges)) + ranges + pascal + blocks
    record += b"8BIMnorm" + bytes((255, 0, flags, 0)) + struct.pack(">I", len(extra)) + extra
    return record, b"".join(data for _, data in channels)


def make_psd():
    """A document as an editor saves it: a background, a group holding an empty layer and a
    one-pixel layer stored PackBits, image resources, blending ranges and Unicode names."""
    pw, ph = 4, 2
    pic = [[colour(x, y) for x in range(pw)] for y in range(ph)]
    raw = lambda plane: struct.pack(">H", 0) + bytes(plane)
    bg = [(-1, raw([255] * pw * ph))] + [(c, raw([pic[y][x][c] for y in range(ph) for x in range(pw)])) for c in range(3)]
    empty = [(cid, struct.pack(">H", 0)) for cid in (-1, 0, 1, 2)]
    dot_colour = (30, 140, 250)
    packbits = lambda v: struct.pack(">HH", 1, 2) + bytes((0, v))
    dot = [(-1, packbits(255))] + [(c, packbits(dot_colour[c])) for c in range(3)]
    layers = [psd_layer("Background", (0, 0, ph, pw), bg, flags=0x00),
              psd_layer("</Layer group>", (0, 0, 0, 0), empty, section=3, flags=0x18),
              psd_layer("empty", (0, 0, 0, 0), empty),
              psd_layer("dot \u00e9", (1, 2, 2, 3), dot),
              psd_layer("Group 1", (0, 0, 0, 0), empty, section=1, flags=0x18)]
    info = struct.pack(">h", -len(layers)) + b"".join(r for r, _ in layers) + b"".join(d for _, d in layers)
    info += b"\0" * (len(info) & 1)
    section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    resource = b"8BIM" + struct.pack(">H", 1005) + b"\0\0" + struct.pack(">I", 16) + bytes(16)
    merged = struct.pack(">H", 0) + b"".join(
        bytes(v for y in range(ph) for x in range(pw) for v in ([pic[y][x][c]] if c < 3 else [255]))
        for c in range(4))
    data = (b"8BPS" + struct.pack(">H6sHIIHH", 1, bytes(6), 4, ph, pw, 8, 3) + struct.pack(">I", 0) +
            struct.pack(">I", len(resource)) + resource + struct.pack(">I", len(section)) + section + merged)
    write("psd_groups_and_empty_layer.psd", data)
    canvas = [[(0, 0, 0, 0)] * pw for _ in range(ph)]
    dot_frame = [row[:] for row in canvas]
    dot_frame[1][2] = dot_colour + (255,)
    frames = [[[px + (255,) for px in row] for row in pic], canvas, canvas, dot_frame, canvas]
    write_rgba("psd_groups_and_empty_layer.psd", [row for frame in frames for row in frame])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_bmp()
    make_tga()
    make_wav()
    make_xml()
    make_psd()
