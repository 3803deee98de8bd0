#!/usr/bin/python3
"""Writes ACR translation patches (the Accelerator translation tool's format) for the
translation tests and the ACR reader's fuzz seeds, independently of the engine's reader.

Format: a 16-byte header of four u32 little-endian values (entry count, compressed flag,
stored body size, raw body size), then the body, stored as is or as one zlib stream: a table of
20-byte entries (hash, old offset, old length, new offset, new length) followed by the UTF-16LE
strings. Stored bodies count offsets from the file start; compressed ones from the body start
or, as some tools write them, from a file in which the header precedes the decompressed body.

Run with the system interpreter:
    /usr/bin/python3 tools/make_acr_fixtures.py
It also writes the Message game's patch (tests/fixtures/games/message/script.acr), whose
English is longer than the game's page.

The fixtures are checked in (tests/fixtures/translation/, the game's patch); the build does not
run this."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "translation")
CORPUS = os.path.join(ROOT, "tests", "fuzz", "corpus", "acr_reader")
MESSAGE_GAME = os.path.join(ROOT, "tests", "fixtures", "games", "message")

# (untranslated, translated); None: the entry has no such text.
ENTRIES = [
    ("おはよう", "Good morning"),
    ("\\r;漢字;かんじ:を読む", "read kanji"),
    ("一行目\n二行目", "line one line two"),
    (None, "from the hash only"),
    ("𠮷野家", "Yoshinoya"),
    ("未訳", None),
]
HASH_ONLY = "hash only"  # the text-less entry carries this text's hash

# The Message game's one dialogue text (main.lin, escapes as the game passes them) and its
# translation, both wrapping onto a second page.
MESSAGE_GAME_ENTRIES = [
    ("おはよう、\\c;FF4040:\\s;+6:旅の人\\s:\\c:。\\n:今日は\\v;5:良い天気ですね。港まで一緒に歩きませんか。",
     "Good morning, \\c;FF4040:\\s;+6:traveller\\s:\\c:.\\n:What a fine day. Shall we walk to the harbour?"),
]


def bkdr(data):
    h = 0
    for b in data:
        if b:
            h = (h * 131 + b) & 0xFFFFFFFF
    return h & 0x7FFFFFFF


def utf16(text):
    return text.encode("utf-16-le")


def build(layout, entries=ENTRIES):
    """layout: 'stored', 'body' (compressed, body offsets), 'file' (compressed, file offsets)."""
    table_size = 20 * len(entries)
    bias = 0 if layout == "body" else 16
    strings = bytearray()
    table = bytearray()
    for old, new in entries:
        fields = [0, 0, 0, 0, 0]
        if old is not None:
            data = utf16(old)
            fields[0] = bkdr(data)
            fields[1] = bias + table_size + len(strings)
            fields[2] = len(data)
            strings += data
        else:
            fields[0] = bkdr(utf16(HASH_ONLY))
        if new is not None:
            data = utf16(new)
            fields[3] = bias + table_size + len(strings)
            fields[4] = len(data)
            strings += data
        table += struct.pack("<5I", *fields)
    body = bytes(table + strings)
    if layout == "stored":
        return struct.pack("<4I", len(entries), 0, len(body), len(body)) + body
    packed = zlib.compress(body)
    return struct.pack("<4I", len(entries), 1, len(packed), len(body)) + packed


def main():
    os.makedirs(FIXTURES, exist_ok=True)
    os.makedirs(CORPUS, exist_ok=True)
    for layout in ("stored", "body", "file"):
        data = build(layout)
        with open(os.path.join(FIXTURES, "patch_%s.acr" % layout), "wb") as f:
            f.write(data)
        with open(os.path.join(CORPUS, "gen_%s.acr" % layout), "wb") as f:
            f.write(data)
    # A few malformed seeds: cut short, a zlib stream longer than its raw size, odd lengths.
    stored = build("stored")
    body = build("body")
    seeds = {
        "gen_header_only.acr": stored[:16],
        "gen_truncated.acr": stored[: len(stored) // 2],
        "gen_zlib_short_raw.acr": body[:12] + struct.pack("<I", 20 * len(ENTRIES)) + body[16:],
        "gen_odd_length.acr": stored[:16 + 8] + struct.pack("<I", 3) + stored[16 + 12:],
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
    with open(os.path.join(MESSAGE_GAME, "script.acr"), "wb") as f:
        f.write(build("body", MESSAGE_GAME_ENTRIES))


if __name__ == "__main__":
    main()
