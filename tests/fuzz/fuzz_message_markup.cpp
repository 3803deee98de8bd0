// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Message markup and style documents over arbitrary text with a tiny font. The first byte
// picks what the rest (UTF-8) is: 0-3 markup added to a message (bit 0: with an atlas, bit 1:
// vertical writing), then flushed, ticked, drawn into a list and cleared; 4-7 a style document
// read with the message and text style readers and applied.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

// Glyphs of at most 6 x 6 pixels whatever the size asks, so large sizes stay cheap.
class MarkupFuzzFace : public MovenaGL::MGLFontObject {
 public:
  MovenaGL::MGLFontObject *CreateFontObject(const MovenaGL::MGLFontStyle &style) override {
    if (style.nSize == 0) return nullptr;
    auto *font = new MarkupFuzzFace;
    font->size_ = style.nSize;
    return font;
  }
  int32_t CreateFont(const MovenaGL::MGLFontStyle &style) override {
    size_ = style.nSize;
    return 0;
  }
  int32_t GetMetrics(uint8_t *pixels, uint64_t capacity, MovenaGL::MGLGlyphMetrics &metrics, uint32_t code) override {
    MovenaGL::MGLGlyphMetrics m;
    const bool blank = code <= 0x20 || code == 0x3000;
    const int32_t side = static_cast<int32_t>(size_ % 6 + 1);
    m.words[4] = static_cast<int32_t>(size_ % 4096);
    m.words[5] = static_cast<int32_t>(size_ % 4096);
    m.words[8] = m.words[9] = blank ? 0 : side;
    if (pixels != nullptr) {
      const uint64_t bytes = static_cast<uint64_t>(m.words[8]) * static_cast<uint64_t>(m.words[9]);
      if (capacity < bytes) return 3;
      std::memset(pixels, 0xFF, bytes);
    }
    metrics = m;
    return 0;
  }

 private:
  uint32_t size_ = 8;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new MarkupFuzzFace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const uint8_t mode = data[0];
  SSystem::SString text(reinterpret_cast<const char *>(data + 1), static_cast<int64_t>(size - 1));
  if ((mode & 4) == 0) {
    MovenaGL::MGLSpriteMessage message;
    MovenaGL::MGLSpriteTextStyle::TextStyle style;
    style.font.nSize = 8;
    style.context.rectWritable = {0, 0, 199, 99};
    style.context.flagVertical = (mode & 2) != 0 ? 1 : 0;
    message.SetTextStyle(style);
    if ((mode & 1) != 0) message.SetCharacterAtlas(64, 64);
    message.AddMessageXML(text.GetWideCharArray());
    message.OnTimer(16);
    MovenaGL::MGLDrawImageParamList list;
    message.BuildDrawList(&list);
    message.FlushMessage();
    message.BuildDrawList(&list);
    MovenaGL::MGLSpriteRect rect{};
    message.GetCircumscribedRect(&rect);
    message.OnMouseMove(5, 5, 0);
    message.OnLButtonDown(5, 5, 0);
    message.OnLButtonUp(5, 5, 0);
    const SSystem::SString kept = message.GetText();
    message.ClearMessage();
    return 0;
  }
  SSystem::SXMLDocument document;
  SSystem::SStringParser parser(text);
  SSystem::SStringMap entities;
  SSystem::SParserErrorInterface ignore;
  document.ParseElement(parser, entities, &ignore);
  const SSystem::SXMLDocument *element = document.GetChildAt(0);
  if (element == nullptr) return 0;
  MovenaGL::MGLSpriteMessage::MessageStyle style;
  SSystem::SString face, rubyFace;
  MovenaGL::MGLSpriteMessage::ReadStyleXML(style, face, rubyFace, element);
  MovenaGL::MGLSpriteTextStyle::TextStyle textStyle;
  SSystem::SString textFace;
  MovenaGL::MGLSpriteTextStyle::ReadTextStyle(textStyle, textFace, element);
  MovenaGL::MGLSpriteMessage message;
  message.SetMessageStyle(style);
  message.AddMessageXML(L"A<ruby reading=\"b\">c</ruby><a href=\"d\">e</a>");
  return 0;
}
