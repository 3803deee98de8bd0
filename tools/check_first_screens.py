#!/usr/bin/env python3
"""Checks the two runs of the sample's first screens (standard library only).

usage: check_first_screens.py ASSETS GOLDEN CALMETH_GOLDEN FIRST_DIR SECOND_DIR
       check_first_screens.py --write-golden ASSETS GOLDEN FIRST_DIR [SHOT]

FIRST_DIR and SECOND_DIR are the test host's output folders of the run without a save
(tests/fixtures/games/sample/variants/first.input) and of the run over its save (second.input).
What is checked, with the sample's own geometry (first_screens.lin):
  message.png   the background asset at (16, 16) and the character asset inside its opaque area
                within 2; the frame over the background in the window off the glyphs within 2;
                glyph ink in the text band; after a 2 x 2 box filter, GOLDEN within 3
  text layout   run 1: page 1 was waited for and shown before page 2, the document taken with
                message.png (message.text_layout.json) holds a dialogue block of exactly page 1,
                after_click.png's a dialogue block of exactly page 2; run 2 never names page 1
                and restored.png's document holds page 2
  calmeth.png   the badge that badge.cm painted, at the sprite's place: its sky bands, sun,
                hill and frame within 2 of the colours the script paints; after a 2 x 2 box
                filter, CALMETH_GOLDEN within 3; its text layout holds a dialogue block of
                exactly the line naming the entry the Calmeth rule chose (the longest), and
                the log the game's trace of that entry
  audio.wav     run 1: |s| <= 1 before the click's frame; the game heard the click; within 2 s
                after it the chime's partials at 523 and 659 Hz (+-3 Hz), its peak within 1 dB
                of the asset's; run 2: |s| <= 1 throughout
  restored.png  equals after_click.png within 2
  log.txt       neither run's holds "system call empty vector"
--write-golden writes GOLDEN from FIRST_DIR's SHOT.png (message.png unless named; after a look at
the picture).
Prints one line per check and exits 1 when any fails.
"""
import json
import math
import os
import re
import struct
import sys
import wave
import zlib

PAGE1 = "ようこそ。これはサンプルゲームの最初の画面です。クリックすると続きます。"
PAGE2 = "セーブしました。次に起動すると、この画面から始まります。"
CHARACTER_AT = (120, 60)   # before the click
FRAME_AT = (40, 480)
FRAME_ALPHA = 192
TEXT_BAND = (100, 510, 1180, 600)  # left, top, right, bottom of the page's lines
# The Calmeth screen: the menu the game hands to Calmeth, the entry its rule picks (the
# longest), the line the message window shows, and where the badge sprite (256 x 192) stands.
MENU = ["はじめから", "セーブした画面からつづける", "おわる"]
CHOSEN = max(MENU, key=len)
CALMETH_LINE = "Calmeth が選んだのは「" + CHOSEN + "」です。"
BADGE_AT = (180, 120)

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def read_png(path):
    """RGBA rows of an 8-bit RGB or RGBA PNG: (width, height, bytearray of width * height * 4)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, header = 8, bytearray(), None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(path + ": only 8-bit RGB or RGBA without interlace")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    out = bytearray(width * height * 4)
    previous = bytearray(stride)
    p = 0
    for y in range(height):
        kind = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        # The host writes unfiltered rows: those need no pass over their bytes, which in Python
        # is most of a picture's cost.
        if kind != 0:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + ((a + b) >> 1)) & 255
                elif kind == 4:
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        row = y * width * 4
        if channels == 4:
            out[row:row + stride] = line
        else:
            for x in range(width):
                o = row + x * 4
                out[o:o + 3] = line[x * 3:x * 3 + 3]
                out[o + 3] = 255
        previous = line
    return width, height, out


def pixel(image, x, y):
    w, _, px = image
    o = (y * w + x) * 4
    return tuple(px[o:o + 4])


def near(a, b, tolerance):
    return max(abs(p - q) for p, q in zip(a[:3], b[:3])) <= tolerance


def box_filter(image):
    w, h, px = image
    hw, hh = w // 2, h // 2
    out = bytearray(hw * hh * 4)
    for y in range(hh):
        for x in range(hw):
            for c in range(4):
                s = sum(px[((2 * y + dy) * w + 2 * x + dx) * 4 + c] for dy in (0, 1) for dx in (0, 1))
                out[(y * hw + x) * 4 + c] = (s + 2) // 4
    return hw, hh, out


def write_png(path, image):
    w, h, px = image
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += px[y * w * 4:(y + 1) * w * 4]
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def max_difference(a, b):
    if a[0] != b[0] or a[1] != b[1]:
        return 256
    return max(abs(p - q) for p, q in zip(a[2], b[2]))


def read_wav(path):
    """(rate, list of frames as lists of ints) of a 16-bit PCM WAVE."""
    with wave.open(path, "rb") as f:
        rate, channels, width = f.getframerate(), f.getnchannels(), f.getsampwidth()
        data = f.readframes(f.getnframes())
    if width != 2:
        raise ValueError(path + ": only 16-bit samples")
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    return rate, [values[i:i + channels] for i in range(0, len(values), channels)]


def magnitude(samples, rate, frequency):
    """The Hann-windowed DFT magnitude of samples at one frequency."""
    n = len(samples)
    re_sum = im_sum = 0.0
    step = 2 * math.pi * frequency / rate
    for i, s in enumerate(samples):
        w = 0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))
        re_sum += s * w * math.cos(step * i)
        im_sum -= s * w * math.sin(step * i)
    return math.hypot(re_sum, im_sum)


def strongest(samples, rate, low, high):
    """The frequency of the strongest component between low and high Hz, to 0.25 Hz."""
    best, best_f = -1.0, low
    f = low
    while f <= high:
        m = magnitude(samples, rate, f)
        if m > best:
            best, best_f = m, f
        f += 1.0
    f = best_f - 1.0
    while f <= best_f + 1.0:
        m = magnitude(samples, rate, f)
        if m > best:
            best, best_f = m, f
        f += 0.25
    return best_f


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check_log(run, folder):
    log = read_text(os.path.join(folder, "log.txt"))
    check("system call empty vector" not in log, run + ": the log holds no \"system call empty vector\"")
    return log


def check_message(assets, golden_path, folder):
    message = read_png(os.path.join(folder, "message.png"))
    background = read_png(os.path.join(assets, "background.png"))
    character = read_png(os.path.join(assets, "character.png"))
    frame = read_png(os.path.join(assets, "frame.png"))
    check(message[0] == 1280 and message[1] == 720, "message.png is 1280 x 720")
    check(near(pixel(message, 16, 16), pixel(background, 16, 16), 2), "message.png: the background at (16, 16)")
    # Opaque points of the character above the window.
    points = [(x, y) for y in range(100, 400, 37) for x in range(60, 340, 41)
              if pixel(character, x, y)[3] == 255 and CHARACTER_AT[1] + y < FRAME_AT[1]]
    bad = [(x, y) for x, y in points
           if not near(pixel(message, CHARACTER_AT[0] + x, CHARACTER_AT[1] + y), pixel(character, x, y), 2)]
    check(len(points) >= 5 and not bad, "message.png: the character inside its opaque area (%d points%s)" %
          (len(points), ", off at %s" % (bad[:3],) if bad else ""))
    # The window off the glyphs and off the character: the frame over the background.
    spots = [(1100, 660), (900, 640), (1200, 690), (700, 680)]
    off = []
    for x, y in spots:
        f = pixel(frame, x - FRAME_AT[0], y - FRAME_AT[1])
        b = pixel(background, x, y)
        want = tuple((f[c] * FRAME_ALPHA + b[c] * (255 - FRAME_ALPHA) + 127) // 255 for c in range(3))
        if not near(pixel(message, x, y), want, 2):
            off.append((x, y, pixel(message, x, y)[:3], want))
    check(not off, "message.png: the frame over the background in the window" + (" (%s)" % (off[:2],) if off else ""))
    left, top, right, bottom = TEXT_BAND
    ink = sum(1 for y in range(top, bottom) for x in range(left, right)
              if min(pixel(message, x, y)[:3]) > 200)
    check(ink > 2000, "message.png: the text band holds glyph pixels (%d bright pixels)" % ink)
    if golden_path is not None:
        compare_golden("message.png", message, golden_path)


def sky(y):
    """The colour badge.cm paints in the sky band of line y (bands of 4 lines)."""
    band = y // 4
    return (24 + 216 * band // 47, 40 + 110 * band // 47, 160 - 110 * band // 47)


def compare_golden(shot, image, golden_path):
    golden = read_png(golden_path)
    difference = max_difference(box_filter(image), golden)
    check(difference <= 3, "%s after a 2 x 2 box filter matches %s within 3 (largest difference %d)" %
          (shot, os.path.basename(golden_path), difference))


def check_calmeth(golden_path, folder, log):
    path = os.path.join(folder, "calmeth.png")
    if not os.path.exists(path):
        check(False, "calmeth.png was written")
        return
    image = read_png(path)
    check(image[0] == 1280 and image[1] == 720, "calmeth.png is 1280 x 720")
    # Places inside the badge (x, y in the badge) and the colour badge.cm paints there.
    spots = [(40, 20, sky(20)), (120, 60, sky(60)), (230, 120, sky(120)), (176, 64, (255, 224, 64)),
             (166, 56, (255, 224, 64)), (80, 176, (32, 128, 64)), (30, 170, (32, 128, 64)),
             (3, 100, (255, 255, 255)), (128, 189, (255, 255, 255)), (253, 40, (255, 255, 255))]
    off = [(x, y, pixel(image, BADGE_AT[0] + x, BADGE_AT[1] + y)[:3], want) for x, y, want in spots
           if not near(pixel(image, BADGE_AT[0] + x, BADGE_AT[1] + y), want, 2)]
    check(not off, "calmeth.png: the painted badge's sky, sun, hill and frame at (%d, %d)%s" %
          (BADGE_AT + ((" off at %s" % (off[:3],)) if off else "",)))
    check(("dialogue", CALMETH_LINE) in layout_texts(folder, "calmeth.text_layout.json"),
          "calmeth.png's text layout holds a dialogue block of exactly \"%s\"" % CALMETH_LINE)
    check("RuxalTez sample game: Calmeth chose " + CHOSEN in log,
          "run 1: the game traced the entry Calmeth chose (%s)" % CHOSEN)
    compare_golden("calmeth.png", image, golden_path)


def layout_texts(folder, name="text_layout.json"):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    return [(b.get("role"), b.get("utf8_text", "")) for b in document.get("blocks", [])]


def check_layout(first_log, second_log, first, second):
    # Three waits for texts: page 1, page 2 and the Calmeth screen's line, in that order.
    done = [int(n) for n in re.findall(r"script line (\d+): wait-text done", first_log)]
    check(len(done) == 3 and done[0] < done[1] < done[2],
          "run 1: the waits for page 1, then page 2, then the Calmeth line, were met")
    blocks = layout_texts(first, "message.text_layout.json")
    check(("dialogue", PAGE1) in blocks, "run 1: message.png's text layout holds a dialogue block of exactly page 1")
    blocks = layout_texts(first, "after_click.text_layout.json")
    check(("dialogue", PAGE2) in blocks, "run 1: after_click.png's text layout holds a dialogue block of exactly page 2")
    check(("dialogue", PAGE2) in layout_texts(second, "restored.text_layout.json"),
          "run 2: restored.png's text layout holds a dialogue block of exactly page 2")
    blocks = layout_texts(second) + layout_texts(second, "restored.text_layout.json")
    check(not any(PAGE1 in t or "ようこそ" in t for _, t in blocks) and "ようこそ" not in second_log,
          "run 2: page 1 never appears")
    check("ran out" not in first_log and "ran out" not in second_log, "no wait of either run ran out")


def check_audio(assets, first, first_log, second):
    rate, frames = read_wav(os.path.join(first, "audio.wav"))
    m = re.search(r"script line \d+: click \d+ \d+ at \d+ ms, audio frame (\d+)", first_log)
    check(m is not None, "run 1: the click's audio frame is logged")
    if m is None:
        return
    click = int(m.group(1))
    before = max((abs(s) for f in frames[:click] for s in f), default=0)
    check(before <= 1, "run 1: audio.wav is silent before the click's frame (largest |s| %d)" % before)
    # Without the click the game goes on by itself after 10 s, and plays the chime then.
    check("RuxalTez sample game: no click, going on" not in first_log, "run 1: the game heard the click")
    onset = next((i for i in range(click, len(frames)) if max(abs(s) for s in frames[i]) > 1), None)
    # The wall clock from the host's click through the SDL thread and the game's thread to the
    # host's next pull: 120-170 ms on an idle machine, 250-320 ms on two cores shared with a
    # parallel test run, 700 ms in a full run at load 15-30, where each of those threads waits
    # its turn. The engine promises no figure on its own clock here; 2 s leaves a starved run
    # room and still tells a chime on the click from one after the game's own 10 s.
    check(onset is not None and onset - click <= 2 * rate,
          "run 1: the chime starts within 2 s after the click (%s)" %
          ("at %.0f ms" % ((onset - click) * 1000.0 / rate) if onset is not None else "never"))
    if onset is None:
        return
    window = [f[0] for f in frames[onset:onset + int(rate * 0.3)]]
    low = strongest(window, rate, 500, 590)
    high = strongest(window, rate, 610, 700)
    check(abs(low - 523.25) <= 3 and abs(high - 659.25) <= 3,
          "run 1: partials at %.2f and %.2f Hz (523.25 and 659.25 within 3)" % (low, high))
    asset_rate, asset = read_wav(os.path.join(assets, "chime.wav"))
    peak = max(abs(s) for f in frames[onset:] for s in f)
    asset_peak = max(abs(s) for f in asset for s in f)
    db = 20 * math.log10(max(peak, 1) / asset_peak)
    check(abs(db) <= 1.0, "run 1: the chime's peak is %.2f dB from the asset's (within 1 dB)" % db)
    _, frames = read_wav(os.path.join(second, "audio.wav"))
    loudest = max((abs(s) for f in frames for s in f), default=0)
    check(loudest <= 1, "run 2: audio.wav is silent throughout (largest |s| %d)" % loudest)


def main(argv):
    if len(argv) in (5, 6) and argv[1] == "--write-golden":
        shot = argv[5] if len(argv) == 6 else "message"
        write_png(argv[3], box_filter(read_png(os.path.join(argv[4], shot + ".png"))))
        print("wrote " + argv[3])
        return 0
    if len(argv) != 6:
        print(__doc__)
        return 2
    assets, golden, calmeth_golden, first, second = argv[1:]
    first_log = check_log("run 1", first)
    second_log = check_log("run 2", second)
    check_message(assets, golden, first)
    check_calmeth(calmeth_golden, first, first_log)
    check_layout(first_log, second_log, first, second)
    check_audio(assets, first, first_log, second)
    shots = [os.path.join(first, "after_click.png"), os.path.join(second, "restored.png")]
    missing = [p for p in shots if not os.path.exists(p)]
    difference = max_difference(read_png(shots[0]), read_png(shots[1])) if not missing else 256
    check(difference <= 2, "restored.png equals after_click.png within 2 (%s)" %
          ("missing " + ", ".join(missing) if missing else "largest difference %d" % difference))
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("the first screens hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
