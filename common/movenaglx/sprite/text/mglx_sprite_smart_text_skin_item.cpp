// The skin's "smart_text" item: a smart text view from a message style (the named style, then
// the item's own "style" child), a box of "width" x "height" whose text runs 32,767 rows down,
// and the text of the "text" attribute or of the "text" child's nodes written as markup.
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

MGLSprite *BuildSkinSmartTextItem(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteMessage::MessageStyle style;
  SSystem::SString face, rubyFace;
  SSystem::SString styleId = element.GetAttrString(L"style", L"");
  if (SSystem::SXMLDocument *named = skin.FindStyle(styleId.GetWideCharArray())) {
    MGLSpriteMessage::ReadBaseStyleXML(style, face, rubyFace, named);
  }
  if (const SSystem::SXMLDocument *own = element.FindElement(SSystem::SXMLDocument::xmlTag, L"style")) {
    MGLSpriteMessage::ReadBaseStyleXML(style, face, rubyFace, own);
  }
  MGLLetteringRect &rect = style.context.rectWritable;
  int32_t box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  int32_t size[2] = {0, 0};
  if (!MGLSkinManager::PlaceTextBox(element, MGLSkinTextBoxKind::smartText, box, size)) return nullptr;
  rect = {box[0], box[1], box[2], box[3]};
  auto *view = new MGLSpriteSmartTextView();
  view->SetViewSize(static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1]), true);
  // The markup's style and xfont elements name this skin's styles and images.
  view->SetSkin(&skin);
  view->SetMessageStyle(style);
  if (const SSystem::SString *text = element.FindAttrText(L"text")) {
    view->SetText(*text);
  } else if (const SSystem::SXMLDocument *holder = element.FindElement(SSystem::SXMLDocument::xmlTag, L"text")) {
    SSystem::SString markup(L"");
    for (uint32_t i = 0; i < holder->GetChildCount(); ++i) {
      SSystem::SXMLDocument *node = holder->GetChildAt(i);
      if (node == nullptr) continue;
      SSystem::SString written;
      node->GetXMLText(written, 0);
      if (!written.IsNull()) markup += written;
    }
    view->SetText(markup);
  }
  return view;
}

const MGLSkinItemRegistration kSmartTextSkinItemRegistration(
    MGLSkinItemBuilder{L"smart_text", BuildSkinSmartTextItem, nullptr, nullptr, nullptr});

}  // namespace

}  // namespace MovenaGL
