// The skin's "static_text" item: a text sprite in a text style (the named style, then the
// item's own "style" child over it) whose box takes the item's "width" and "height".
#include <cstdint>

#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"

namespace MovenaGL {

namespace {

MGLSprite *BuildSkinStaticTextItem(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteTextStyle::TextStyle style;
  SSystem::SString face;
  SSystem::SXMLDocument::AttributeValue *styleId = element.FindAttribute(L"style");
  const wchar_t *id = styleId != nullptr ? styleId->text.GetWideCharArray() : nullptr;
  if (const SSystem::SXMLDocument *named = skin.FindStyle(id != nullptr ? id : L"")) {
    MGLSpriteTextStyle::ReadTextStyle(style, face, named);
  }
  if (const SSystem::SXMLDocument *own = element.FindElement(SSystem::SXMLDocument::xmlTag, L"style")) {
    MGLSpriteTextStyle::ReadTextStyle(style, face, own);
  }
  MGLLetteringRect &rect = style.context.rectWritable;
  int32_t box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  int32_t size[2] = {0, 0};
  if (!MGLSkinManager::PlaceTextBox(element, MGLSkinTextBoxKind::staticText, box, size)) return nullptr;
  rect = MGLLetteringRect{box[0], box[1], box[2], box[3]};
  auto *text = new MGLSpriteText();
  text->ModifyUIFlags(MGLSprite::uiHitTransparent, 0);
  text->SetTextStyle(style);
  if (const SSystem::SString *caption = element.FindAttrText(L"text")) text->SetText(*caption);
  return text;
}

const MGLSkinItemRegistration kSkinStaticTextItem(MGLSkinItemBuilder{L"static_text", &BuildSkinStaticTextItem});

}  // namespace

}  // namespace MovenaGL
