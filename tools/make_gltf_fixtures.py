#!/usr/bin/python3
"""Remakes the GLB fixtures of the glTF importer tests (python3 standard library only):
    python3 tools/make_gltf_fixtures.py
The fixtures are checked in; the build does not run this."""
import json
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "gltf")


def glb(document, binary=b""):
    text = json.dumps(document, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary += b"\0" * (-len(binary) % 4)
    body = struct.pack("<I4s", len(text), b"JSON") + text
    if binary:
        body += struct.pack("<I4s", len(binary), b"BIN\0") + binary
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


def png(width, height, rows=None):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows) if rows else b""
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def accessors():
    """One buffer holding every accessor form the reader tests look at."""
    parts = [
        floats(2, 4, 6, 2, 2, 4, 6, 0),                       # 0: VEC4 x2
        floats(1, 2, 3, 99, 4, 5, 6, 99),                     # 1: VEC3 in a 16-byte stride
        floats(0.5, 0.25, 1, 2),                              # 2: VEC2 x2
        struct.pack("<5H", 1, 2, 3, 4, 5) + b"\0\0",          # 3: UNSIGNED_SHORT x5
        floats(*range(32)),                                   # 4: MAT4 x2
        struct.pack("<2d", 1.5, -2.25),                       # 5: DOUBLE x2
    ]
    views, binary = [], b""
    for i, part in enumerate(parts):
        view = {"buffer": 0, "byteOffset": len(binary), "byteLength": len(part)}
        if i == 1:
            view["byteStride"] = 16
        views.append(view)
        binary += part
    acc = [
        {"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC4"},
        {"bufferView": 1, "componentType": 5126, "count": 2, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5126, "count": 2, "type": "VEC2"},
        {"bufferView": 3, "componentType": 5123, "count": 5, "type": "SCALAR"},
        {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
        {"bufferView": 5, "componentType": 5130, "count": 2, "type": "SCALAR"},
        # 6: more elements than the buffer holds
        {"bufferView": 0, "componentType": 5126, "count": 1000, "type": "VEC4"},
        # 7: an offset that leaves the last element hanging past the end
        {"bufferView": 5, "byteOffset": 12, "componentType": 5126, "count": 2, "type": "VEC3"},
        # 8: no buffer view
        {"componentType": 5126, "count": 3, "type": "VEC3"},
    ]
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": views,
        "accessors": acc,
        "extensions": {"RX_test": {"radius": 3, "real": 2.5, "name": "x"}},
        "extensionsUsed": ["RX_test"],
    }
    return glb(document, binary)


def with_image(picture):
    binary = picture
    document = {
        "asset": {"version": "2.0"},
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(binary)}],
        "images": [{"bufferView": 0, "mimeType": "image/png"}],
    }
    return glb(document, binary)


def deep(levels):
    value = 0
    for _ in range(levels):
        value = [value]
    return glb({"asset": {"version": "2.0"}, "extras": value})


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "accessors.glb": accessors(),
        "image_2x1.glb": with_image(png(2, 1, [bytes([255, 0, 0, 255, 0, 255, 0, 128])])),
        "image_huge.glb": with_image(png(65535, 65535)),
        "image_wide.glb": with_image(png(16385, 1, [bytes(16385 * 4)])),
        "image_many_pixels.glb": with_image(png(8192, 8193)),
        "deep_300.glb": deep(300),
        "deep_200.glb": deep(200),
        "view_past_buffer.glb": glb({
            "asset": {"version": "2.0"},
            "buffers": [{"byteLength": 8}],
            "bufferViews": [{"buffer": 0, "byteOffset": 4, "byteLength": 8}],
        }, b"\0" * 8),
        "view_no_buffer.glb": glb({
            "asset": {"version": "2.0"},
            "bufferViews": [{"buffer": 3, "byteLength": 4}],
        }),
        "short_19.glb": glb({"asset": {"version": "2.0"}})[:19],
        "bad_magic.glb": b"glTX" + glb({"asset": {"version": "2.0"}})[4:],
        "text.gltf": json.dumps({"asset": {"version": "2.0"}}).encode(),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
