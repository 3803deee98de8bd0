/*
 * Turns a run of laid-out glyphs into one text block whose clusters pair a byte range of the text
 * with a canvas rectangle. AddGlyphRunBlock drives it: each glyph that passes the clip goes
 * through TransformGlyphRect, then AppendCluster grows the text and the cluster list together.
 * FinishLayoutBlock labels the block and moves it into the caller's list. Glyphs that fail a check
 * are left out, and the rest of the run goes on.
 */
#include "host/text_layout_block.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/text_layout_role.h"
#include "host/utf8_text.h"

namespace PDRuxalTez {

bool IsValidLayoutCodePoint(std::uint32_t code) {
  return code >= 0x20 && code <= 0x10FFFF && code != 0x7F && (code < 0xD800 || code > 0xDFFF);
}

bool TransformGlyphRect(float x, float y, float w, float h, const LayoutAffine &g, std::int32_t width,
                        std::int32_t height, LayoutRect &out) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
  if (w <= 0.0f || h <= 0.0f) return false;
  // All four corners are mapped because a rotation can make any of them the extreme one. With px =
  // 100 - y and py = x, a glyph at (10, 20) sized 8 x 4 gives the box x 76, y 10, w 4, h 8.
  const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float px = g.a11 * corners[i][0] + g.a12 * corners[i][1] + g.a13;
    const float py = g.a21 * corners[i][0] + g.a22 * corners[i][1] + g.a23;
    // Comparisons with NaN are false, so a NaN corner would slip through the off-canvas test
    // below.
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    if (i == 0) {
      left = right = px;
      top = bottom = py;
    } else {
      left = std::min(left, px);
      right = std::max(right, px);
      top = std::min(top, py);
      bottom = std::max(bottom, py);
    }
  }
  // A box that only touches an edge counts as off the canvas; one that is partly visible keeps its
  // full size. On failure out is left untouched.
  if (right <= 0.0f || bottom <= 0.0f || left >= static_cast<float>(width) || top >= static_cast<float>(height)) {
    return false;
  }
  out.x = left;
  out.y = top;
  out.w = std::max(right - left, 1.0f);
  out.h = std::max(bottom - top, 1.0f);
  return true;
}

namespace {

bool IsRightToLeft(std::uint32_t code) {
  return (code >= 0x590 && code <= 0x8FF) || (code >= 0xFB50 && code <= 0xFDFF) ||
         (code >= 0xFE70 && code <= 0xFEFF);
}

}  // namespace

void AppendCluster(const LayoutRect &rect, TextLayoutBlock &block, bool &rtl, std::uint32_t code,
                   std::uint32_t second_code, std::uint8_t separator) {
  if (!IsValidLayoutCodePoint(code) || block.clusters.size() >= kMaxLayoutClusters) return;
  std::string &text = block.utf8_text;
  // The separator goes between clusters, never into one.
  if (separator != kSeparatorNone && !text.empty() && text.size() + 1 <= kMaxLayoutBlockText) {
    text.push_back(separator == kSeparatorLineBreak ? '\n' : ' ');
  }
  std::string encoded;
  AppendUtf8(encoded, code);
  // A second code of 0 is below 0x20 and so adds nothing.
  if (IsValidLayoutCodePoint(second_code)) AppendUtf8(encoded, second_code);
  if (encoded.empty() || text.size() + encoded.size() > kMaxLayoutBlockText) return;
  TextLayoutCluster cluster;
  // Offsets are taken after the separator, which therefore belongs to no cluster: after "A" and a
  // space, a two-byte character gets s 2 and e 4.
  cluster.s = static_cast<std::uint32_t>(text.size());
  text += encoded;
  cluster.e = static_cast<std::uint32_t>(text.size());
  // Set but never cleared here, so one such letter marks the whole block; the second code point is
  // not looked at.
  if (IsRightToLeft(code)) rtl = true;
  cluster.x = rect.x;
  cluster.y = rect.y;
  cluster.w = rect.w;
  cluster.h = rect.h;
  block.clusters.push_back(cluster);
}

void FinishLayoutBlock(TextLayoutBlock &&block, bool vertical, bool rtl, TextLayoutKind kind,
                       const LayoutSpriteView &sprite, const LayoutCanvas &canvas,
                       std::vector<TextLayoutBlock> &blocks) {
  if (block.clusters.empty()) return;
  // Vertical wins over right-to-left.
  block.writing_mode = vertical ? "vertical_rl" : rtl ? "rtl" : "ltr";
  block.role = ClassifyBlockRole(sprite.id_text, kind, block.utf8_text, canvas.speaker_name);
  blocks.push_back(std::move(block));
}

void AddGlyphRunBlock(std::span<const GlyphRunRecord> run, bool vertical, TextLayoutKind kind, bool clip,
                      const LayoutSpriteView &sprite, const LayoutCanvas &canvas,
                      std::vector<TextLayoutBlock> &blocks) {
  if (run.empty() || blocks.size() >= kMaxLayoutBlocks) return;
  TextLayoutBlock block;
  block.clusters.reserve(std::min(run.size(), kMaxLayoutClusters));
  bool rtl = false;
  for (const GlyphRunRecord &glyph : run) {
    // The clip works in the sprite's buffer coordinates, so it comes before the transform: in a
    // buffer 200 wide, a glyph at x 200 is dropped and one at 199 can stay.
    if (clip && (glyph.x + glyph.width <= 0.0f || glyph.y + glyph.height <= 0.0f ||
                 glyph.x >= static_cast<float>(sprite.buffer_width) ||
                 glyph.y >= static_cast<float>(sprite.buffer_height))) {
      continue;
    }
    LayoutRect rect;
    if (!TransformGlyphRect(glyph.x, glyph.y, glyph.width, glyph.height, sprite.global, canvas.width,
                            canvas.height, rect)) {
      continue;
    }
    AppendCluster(rect, block, rtl, glyph.code, glyph.second_code, glyph.separator);
  }
  FinishLayoutBlock(std::move(block), vertical, rtl, kind, sprite, canvas, blocks);
}

}  // namespace PDRuxalTez
