#!/usr/bin/python3
"""Writes the tiny TrueType faces the font tests use into tests/fixtures/fonts/.

Each face has 1000 units per em, ascender 800 and descender -200, so a face sized to n pixels
(full ascender-to-descender height) draws 1000 units as n pixels. The faces differ in family
name and in the shape of U+0414 (Cyrillic capital De), so a test can tell which face drew it:
  tiny-roboto.ttf   family "Tiny Roboto Test": U+0414 a flat bar (700 x 100 units), U+0E01
  tiny-cjk.ttf      family "Tiny CJK Test":    U+0414 a tall bar (100 x 700 units), U+3042
  tiny-noto-cjk.ttf family "Tiny Noto Sans CJK Test": the same as tiny-cjk.ttf, under a family
                    that names a Latin sans serif and CJK at once
  tiny-bold.ttf     family "Tiny Bold Test", bold style: A and U+0414 as a square
Every face also has A (a square), space, and "L" whose outline starts 40 units left of the pen.
Only needed to remake the checked-in files: python3-fonttools.
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


def build(path, family, de_shape, extra, bold=False):
    glyphs = {".notdef": box(50, 0, 450, 700), "space": empty(), "A": box(100, 0, 600, 500),
              "L": box(-40, 0, 300, 600), "De": box(*de_shape)}
    cmap = {0x20: "space", 0x41: "A", 0x4C: "L", 0x414: "De"}
    advances = {".notdef": 500, "space": 300, "A": 700, "L": 400, "De": 800}
    for code, name, shape, advance in extra:
        glyphs[name] = box(*shape)
        cmap[code] = name
        advances[name] = advance
    order = list(glyphs)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        g = glyphs[name]
        g.recalcBounds(fb.font["glyf"])
        metrics[name] = (advances[name], getattr(g, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    style = "Bold" if bold else "Regular"
    fb.setupNameTable({"familyName": family, "styleName": style})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200,
                fsSelection=0x20 if bold else 0x40, usWeightClass=700 if bold else 400)
    fb.setupPost()
    fb.setupHead(unitsPerEm=1000)
    if bold:
        fb.font["head"].macStyle = 1
    fb.save(path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "fixtures", "fonts")
    os.makedirs(out, exist_ok=True)
    build(os.path.join(out, "tiny-roboto.ttf"), "Tiny Roboto Test", (0, 0, 700, 100),
          [(0x0E01, "ko_kai", (100, 0, 500, 500), 600)])
    build(os.path.join(out, "tiny-cjk.ttf"), "Tiny CJK Test", (0, 0, 100, 700),
          [(0x3042, "a_hira", (100, 0, 900, 800), 1000)])
    build(os.path.join(out, "tiny-noto-cjk.ttf"), "Tiny Noto Sans CJK Test", (0, 0, 100, 700),
          [(0x3042, "a_hira", (100, 0, 900, 800), 1000)])
    build(os.path.join(out, "tiny-bold.ttf"), "Tiny Bold Test", (0, 0, 600, 600), [], bold=True)


if __name__ == "__main__":
    main()
