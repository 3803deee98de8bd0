// Text drawn without a font engine: every character is a rectangle of an image, assigned from
// a character-set expression, and laid out pen step by pen step.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

class MGLImageObject;

class S3DStringBillboardRenderer {
 public:
  // An expanded character set stops here.
  static constexpr uint64_t kMaxCharset = 65536;

  struct Glyph {
    uint32_t code;
    MGLImageObject *image;
    int32_t x, y, width, height;
    int32_t tag = -1;
  };
  struct GlyphQuad {
    MGLImageObject *image;
    int32_t tag;
    int32_t rect[4];
    float penOffset[2];
    float position[3];
    uint32_t colours[2];
    float scale[2];
    float rotation[4];
  };
  struct Layout {
    std::vector<GlyphQuad> quads;
    int32_t widthMax = 0, heightMax = 0;
  };

  // "0-9A-F" is 0123456789ABCDEF; a backslash takes the next character as it is.
  static std::vector<char16_t> ExpandCharset(const char16_t *expr, uint64_t length);

  void ClearGlyphs() { glyphs_.clear(); }
  // A character assigned again takes the new glyph.
  void SetGlyph(const Glyph &glyph);
  const Glyph *FindGlyph(uint32_t code) const;
  uint64_t GetGlyphCount() const { return glyphs_.size(); }

  void LayoutText(Layout &out, const char16_t *text, uint64_t length, const float position[3], const float scale[2],
                  const uint32_t colours[2]) const;

  int32_t kerning = 0;
  int32_t linePitch = 32;

 private:
  std::vector<Glyph> glyphs_;  // sorted by code
};

}  // namespace MovenaGL
