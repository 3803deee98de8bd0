// fuzz-libs:
// fuzz-sources: scene3d/items/billboards/s3d_string_billboard_renderer.cpp
// The text billboard's character-set expression from bytes: a 6-byte head sets the kerning,
// the line pitch and the glyph width (signed 16-bit each), the rest is the expression as UTF-16.
// It is expanded, its first characters are given glyphs, and the expression itself is laid out
// as text. The set stays within its bound, a plain expression is its own set, every assigned
// character is found again, and the layout makes at most one quad a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene3d/items/billboards/s3d_string_billboard_renderer.h"

using MovenaGL::S3DStringBillboardRenderer;

namespace {

constexpr size_t kHead = 6;
// Glyphs assigned a run: enough for every layout path, few enough to stay fast.
constexpr size_t kMaxGlyphs = 1024;

int16_t Read16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHead) return 0;
  std::vector<char16_t> expr((size - kHead) / 2);
  bool plain = true;
  for (size_t i = 0; i < expr.size(); ++i) {
    expr[i] = static_cast<char16_t>(data[kHead + 2 * i] | data[kHead + 2 * i + 1] << 8);
    plain = plain && expr[i] != u'\\' && expr[i] != u'-';
  }
  const std::vector<char16_t> set = S3DStringBillboardRenderer::ExpandCharset(expr.data(), expr.size());
  Require(set.size() <= S3DStringBillboardRenderer::kMaxCharset);
  if (plain) {
    const size_t n = expr.size() < S3DStringBillboardRenderer::kMaxCharset ? expr.size()
                                                                           : S3DStringBillboardRenderer::kMaxCharset;
    Require(set.size() == n);
    for (size_t i = 0; i < n; ++i) Require(set[i] == expr[i]);
  }

  S3DStringBillboardRenderer renderer;
  renderer.kerning = Read16(data);
  renderer.linePitch = Read16(data + 2);
  const int32_t width = Read16(data + 4);
  for (size_t i = 0; i < set.size() && i < kMaxGlyphs; ++i) {
    renderer.SetGlyph({set[i], nullptr, static_cast<int32_t>(i), 0, width, 16});
  }
  Require(renderer.GetGlyphCount() <= kMaxGlyphs);
  for (size_t i = 0; i < set.size() && i < kMaxGlyphs; ++i) {
    const S3DStringBillboardRenderer::Glyph *glyph = renderer.FindGlyph(set[i]);
    Require(glyph != nullptr && glyph->code == set[i]);
  }
  S3DStringBillboardRenderer::Layout layout;
  const float position[3] = {0, 0, 0}, scale[2] = {1, 1};
  const uint32_t colours[2] = {0xFFFFFFFF, 0};
  renderer.LayoutText(layout, expr.data(), expr.size(), position, scale, colours);
  Require(layout.quads.size() <= expr.size());
  return 0;
}
