/*
 * Lays out text as one quad per glyph and expands charset expressions into character lists.
 * SetGlyph keeps the glyphs sorted by code, which the binary search in FindGlyph relies on;
 * LayoutText looks up each character there while it moves a pen.
 */
#include "scene3d/items/billboards/s3d_string_billboard_renderer.h"

#include <algorithm>

namespace MovenaGL {

namespace {

// Pen steps are summed wide and kept within 32 bits: a game's kerning or pitch cannot wrap them.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<char16_t> S3DStringBillboardRenderer::ExpandCharset(const char16_t *expr, uint64_t length) {
  std::vector<char16_t> list;
  if (expr == nullptr) return list;
  uint32_t prev = 0;
  for (uint64_t i = 0; i < length && list.size() < kMaxCharset; ++i) {
    const char16_t c = expr[i];
    if (c == u'\\') {
      // The next character is taken literally, so an escaped hyphen is a hyphen; a lone backslash
      // at the end adds nothing.
      if (++i >= length) break;
      list.push_back(expr[i]);
      prev = expr[i];
    } else if (c == u'-') {
      if (++i >= length) break;
      const uint32_t last = expr[i];
      // Starts after prev, which is already listed: "a-d" adds b, c and d. A backward range adds
      // nothing, and a leading hyphen counts from code 1. The 32-bit counter can pass 0xFFFF, so a
      // range ending there still stops.
      for (uint32_t code = prev + 1; code <= last && list.size() < kMaxCharset; ++code) {
        list.push_back(static_cast<char16_t>(code));
      }
      prev = last;
    } else {
      list.push_back(c);
      prev = c;
    }
  }
  return list;
}

void S3DStringBillboardRenderer::SetGlyph(const Glyph &glyph) {
  auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), glyph.code,
                             [](const Glyph &g, uint32_t code) { return g.code < code; });
  if (at != glyphs_.end() && at->code == glyph.code) {
    *at = glyph;
  } else {
    glyphs_.insert(at, glyph);
  }
}

const S3DStringBillboardRenderer::Glyph *S3DStringBillboardRenderer::FindGlyph(uint32_t code) const {
  auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), code,
                             [](const Glyph &g, uint32_t c) { return g.code < c; });
  // Points into glyphs_, so a later SetGlyph may invalidate or overwrite it.
  return at != glyphs_.end() && at->code == code ? &*at : nullptr;
}

void S3DStringBillboardRenderer::LayoutText(Layout &out, const char16_t *text, uint64_t length,
                                            const float position[3], const float scale[2],
                                            const uint32_t colours[2]) const {
  out.quads.clear();
  out.widthMax = out.heightMax = 0;
  if (text == nullptr) return;
  int64_t x = 0, y = 0;
  for (uint64_t i = 0; i < length && text[i] != 0; ++i) {
    const char16_t c = text[i];
    if (c == 10) {
      y = Saturated(y + linePitch);
      x = 0;
      continue;
    }
    const Glyph *glyph = FindGlyph(c);
    if (glyph == nullptr) {
      // A character without a glyph draws nothing and moves the pen by the kerning alone.
      x = Saturated(x + kerning);
      continue;
    }
    GlyphQuad quad{};
    quad.image = glyph->image;
    quad.tag = glyph->tag;
    quad.rect[0] = glyph->x;
    quad.rect[1] = glyph->y;
    quad.rect[2] = glyph->width;
    quad.rect[3] = glyph->height;
    // The pen is stored negated: with 10-wide glyphs and kerning 2, the second quad gets -12.
    // Every quad shares the same position, so this offset alone sets them apart.
    quad.penOffset[0] = static_cast<float>(-x);
    quad.penOffset[1] = static_cast<float>(-y);
    for (int k = 0; k < 3; ++k) quad.position[k] = position[k];
    quad.colours[0] = colours[0];
    quad.colours[1] = colours[1];
    quad.scale[0] = scale[0];
    quad.scale[1] = scale[1];
    quad.rotation[3] = 1;
    out.quads.push_back(quad);
    // Measured to the glyph's edge, so trailing kerning is left out: those two glyphs give 22, not
    // 24.
    out.widthMax = std::max(out.widthMax, Saturated(x + glyph->width));
    out.heightMax = std::max(out.heightMax, Saturated(y + glyph->height));
    x = Saturated(x + int64_t{glyph->width} + kerning);
  }
}

}  // namespace MovenaGL
