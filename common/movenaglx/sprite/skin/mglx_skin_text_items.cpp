// The skin's text items: "static_text", a text sprite in a text style, and "edit_text", an
// edit sprite in an edit style (each the named style, then the item's own "style" child over
// it), whose box takes the item's "width" and "height".
#include <cstdint>

#include "common/movenaglx/sprite/edit/mglx_sprite_edit.h"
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

// The named style's "type" picks its reader: exactly "edit_text" is the older form; the
// item's own style is always the newer one.
MGLSprite *BuildSkinEditTextItem(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteEdit::EditStyle style;
  SSystem::SString face, faceIME;
  SSystem::SXMLDocument::AttributeValue *styleId = element.FindAttribute(L"style");
  const wchar_t *id = styleId != nullptr ? styleId->text.GetWideCharArray() : nullptr;
  if (const SSystem::SXMLDocument *named = skin.FindStyle(id != nullptr ? id : L"")) {
    const SSystem::SString *type = named->FindAttrText(L"type");
    if (type != nullptr && type->GetLength() != 0 && type->Compare(L"edit_text") == 0) {
      MGLSpriteEdit::ReadLegacyEditStyleXML(style, face, faceIME, named);
    } else {
      MGLSpriteEdit::ReadEditStyleXML(style, face, faceIME, named);
    }
  }
  if (const SSystem::SXMLDocument *own = element.FindElement(SSystem::SXMLDocument::xmlTag, L"style")) {
    MGLSpriteEdit::ReadEditStyleXML(style, face, faceIME, own);
  }
  MGLLetteringRect &rect = style.textStyle.context.rectWritable;
  int32_t box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  int32_t size[2] = {0, 0};
  if (!MGLSkinManager::PlaceTextBox(element, MGLSkinTextBoxKind::editText, box, size)) return nullptr;
  rect = MGLLetteringRect{box[0], box[1], box[2], box[3]};
  auto *edit = new MGLSpriteEdit();
  // Past the image memory budget the box gets no buffer: the item is left out of its page.
  if (edit->CreateBuffer(static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1]), 0, 32, 0, false, false, 1) !=
      0) {
    delete edit;
    return nullptr;
  }
  edit->SetEditStyle(style);
  const SSystem::SString *itemName = element.FindAttrText(L"item_name");
  edit->SetItemName(itemName != nullptr ? *itemName : SSystem::SString());
  if (const SSystem::SString *text = element.FindAttrText(L"text")) edit->SetText(*text);
  return edit;
}

const MGLSkinItemRegistration kSkinEditTextItem(MGLSkinItemBuilder{L"edit_text", &BuildSkinEditTextItem});
const MGLSkinItemRegistration kSkinStaticTextItem(MGLSkinItemBuilder{L"static_text", &BuildSkinStaticTextItem});

}  // namespace

}  // namespace MovenaGL
