// A font face for tests: narrow characters (below U+0100) advance 10, wide ones 20; every line
// is 20 high; a visible character draws a fully covered box of its advance x 16 at origin (0, 2);
// controls and spaces draw nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "system/font/mgl_font_object.h"

namespace fonttest {

class FakeFontFace : public MovenaGL::MGLFontObject {
 public:
  explicit FakeFontFace(bool *deleted = nullptr, std::wstring *lastRequest = nullptr)
      : deleted_(deleted), lastRequest_(lastRequest) {}
  ~FakeFontFace() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }

  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &style) override {
    if (lastRequest_ != nullptr) *lastRequest_ = style.strFace != nullptr ? style.strFace : L"";
    if (style.nSize == 0) return nullptr;
    auto *font = new FakeFontFace(nullptr, nullptr);
    font->CreateFont(style);
    return font;
  }
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override {
    size_ = style.nSize;
    return 0;
  }
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                     uint32_t code) override {
    MovenaGL::MGLGlyphMetrics m;
    const bool blank = code <= 0x20 || code == 0x3000 || code == 0xA0 || code == 0x200B;
    m.words[4] = code == 0x200B ? 0 : code < 0x100 ? 10 : 20;
    m.words[5] = 20;
    m.words[6] = 0;
    m.words[7] = 2;
    m.words[8] = blank ? 0 : m.words[4];
    m.words[9] = blank ? 0 : 16;
    const uint64_t bytes = static_cast<uint64_t>(m.words[8]) * static_cast<uint64_t>(m.words[9]);
    if (pixels != nullptr) {
      if (capacity < bytes) return 3;
      std::memset(pixels, 255, bytes);
    }
    metrics = m;
    return 0;
  }

  uint32_t size_ = 0;

 private:
  bool *deleted_;
  std::wstring *lastRequest_;
};

}  // namespace fonttest
