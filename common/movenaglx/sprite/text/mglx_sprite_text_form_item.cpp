/*
 * Builds the form item for the "text" tag. The parser calls the registered builder, which reads
 * the style element into a record, hands it to a new text sprite and wraps that sprite in a form
 * sprite item; without a style element there is no item.
 */
#include "common/movenaglx/sprite/text/mglx_sprite_text_form_item.h"

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

MGLBasicForm::Item *BuildFormTextItem(MGLBasicFormParser *, MGLBasicForm *, const SSystem::SXMLDocument *style,
                                      const SSystem::SXMLDocument *, MGLResourceProducer *) {
  if (style == nullptr) return nullptr;
  MGLSpriteText::TextStyle read;
  SSystem::SString face;
  MGLSpriteText::ReadTextStyle(read, face, style);
  auto *text = new MGLSpriteText();
  text->ModifyUIFlags(MGLSprite::uiHitTransparent, 0);
  // The record's face may point into the local string above, which dies on return; SetTextStyle
  // keeps copies of its own.
  text->SetTextStyle(read);
  auto *item = new MGLBasicForm::Sprite();
  item->SetSprite(text);
  return item;
}

}  // namespace

void mglxRegisterTextFormItem() { MGLBasicFormParser::RegisterItemBuilder(L"text", BuildFormTextItem); }

}  // namespace MovenaGL
