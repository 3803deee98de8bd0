// The message tests' font and fixture: a face whose glyphs scale with the size (wide
// characters size x size, narrow ones half as wide, every line size high, glyphs fully
// covered boxes at the pen, blanks draw nothing), registered as "Default".
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace message_test {

class ScaledTestFace : public MovenaGL::MGLFontObject {
 public:
  explicit ScaledTestFace(uint32_t size = 16) : size_(size) {}
  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &style) override {
    if (style.nSize == 0) return nullptr;
    return new ScaledTestFace(style.nSize);
  }
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override {
    size_ = style.nSize;
    return size_ == 0 ? 1 : 0;
  }
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics,
                     uint32_t code) override {
    MovenaGL::MGLGlyphMetrics m;
    const bool blank = code <= 0x20 || code == 0x3000 || code == 0xA0;
    const int32_t advance = code >= 0x100 ? static_cast<int32_t>(size_) : static_cast<int32_t>(size_ / 2);
    m.words[4] = advance;
    m.words[5] = static_cast<int32_t>(size_);
    m.words[6] = 0;
    m.words[7] = 0;
    m.words[8] = blank ? 0 : advance;
    m.words[9] = blank ? 0 : static_cast<int32_t>(size_);
    const uint64_t bytes = static_cast<uint64_t>(m.words[8]) * static_cast<uint64_t>(m.words[9]);
    if (pixels != nullptr) {
      if (capacity < bytes) return 3;
      std::memset(pixels, 255, bytes);
    }
    metrics = m;
    return 0;
  }

 private:
  uint32_t size_;
};

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new ScaledTestFace);
  }
  void TearDown() override {
    MovenaGL::MGLFont::ReleaseAllFonts();
  }

  // A text style of the size over a writable rectangle from (0, 0).
  static MovenaGL::MGLSpriteTextStyle::TextStyle Style(uint32_t size, int32_t width, int32_t height) {
    MovenaGL::MGLSpriteTextStyle::TextStyle style;
    style.font.nSize = size;
    style.context.rectWritable = {0, 0, width - 1, height - 1};
    return style;
  }

  static std::unique_ptr<MovenaGL::MGLSpriteMessage> MakeMessage(uint32_t size = 20, int32_t width = 640,
                                                                 int32_t height = 400) {
    auto message = std::make_unique<MovenaGL::MGLSpriteMessage>();
    message->SetTextStyle(Style(size, width, height));
    return message;
  }

  static const MovenaGL::MGLSpriteMessage::MessageItem &Item(MovenaGL::MGLSpriteMessage &message, uint32_t index) {
    static const MovenaGL::MGLSpriteMessage::MessageItem kNone{};
    const auto *item = message.GetItem(index);
    EXPECT_NE(item, nullptr) << "item " << index;
    return item != nullptr ? *item : kNone;
  }
};

// Reads a document from UTF-8 text; the first element named tag.
inline const SSystem::SXMLDocument *ParseElementText(SSystem::SXMLDocument &document, std::string text,
                                                     const wchar_t *tag) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  document.ReadDocument(&file, &document, 1);
  return document.FindElement(SSystem::SXMLDocument::xmlTag, tag);
}

}  // namespace message_test
