// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Message markup and style documents over arbitrary text with a tiny font. The first byte
// picks what the rest (UTF-8) is: markup added to a message (bit 0: with an atlas, bit 1:
// vertical writing, bit 3: no skin attached), then flushed, ticked, drawn into a list and
// cleared; with bit 2, a style document read with the message and text style readers and
// applied. The attached skin has the styles "a" and "big" and the images "x" and "heart" (and
// "sound", which is no image), so the markup's style and xfont elements reach them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_map.h"
#include "system/string/s_string_parser.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "system/file/s_memory_reference_file.h"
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

MovenaGL::MGLImage *MakeMarkupFuzzImage(uint32_t width, uint32_t height) {
  auto *image = new MovenaGL::MGLImage();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

class MarkupFuzzSkin : public MovenaGL::MGLSkinManager {
 public:
  MarkupFuzzSkin() {
    static char kStyles[] =
        "<styles><style id=\"a\"><font size=\"12\" bold=\"true\"/><text color=\"0xFF0000\"/></style>"
        "<style id=\"big\"><font size=\"30\"/><arrange width=\"300\" height=\"300\" line_height=\"40\"/>"
        "<action speed=\"10\" fade=\"50\"/></style></styles>";
    SSystem::SMemoryReferenceFile file(kStyles, sizeof kStyles - 1);
    styles_.ReadDocument(&file, &styles_, 1);
    SetResource(L"x", MakeMarkupFuzzImage(6, 7));
    SetResource(L"heart", MakeMarkupFuzzImage(12, 14));
    SetResource(L"sound", new MovenaGL::MGLObject);
  }
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    const SSystem::SXMLDocument *root = styles_.FindElement(SSystem::SXMLDocument::xmlTag, L"styles");
    if (root == nullptr || id == nullptr) return nullptr;
    for (uint32_t i = 0; i < root->GetChildCount(); ++i) {
      SSystem::SXMLDocument *style = root->GetChildAt(i);
      if (style != nullptr && style->GetAttrString(L"id", L"").Compare(id) == 0) return style;
    }
    return nullptr;
  }

 private:
  SSystem::SXMLDocument styles_;
};

MarkupFuzzSkin *MarkupSkin() {
  static auto *skin = new MarkupFuzzSkin;
  return skin;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SSystem::CreateSystemLocks();
  MovenaGL::MGLFont::RegisterFontFace(L"Default", new MarkupFuzzFace);
  MarkupSkin();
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
    if ((mode & 8) == 0) message.AttachSkin(MarkupSkin());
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
    message.AttachSkin(nullptr);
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
