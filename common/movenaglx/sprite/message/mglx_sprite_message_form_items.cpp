#include "common/movenaglx/sprite/message/mglx_sprite_message_form_items.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

uint32_t FormItemSide(const SSystem::SXMLDocument *style, const wchar_t *name) {
  return static_cast<uint32_t>(std::clamp<int64_t>(style->GetAttrIntegerLiteral(name, 0), 0, 0x7FFFFFFF));
}

MGLBasicForm::Item *BuildFormMessageItem(MGLBasicFormParser *, MGLBasicForm *, const SSystem::SXMLDocument *style,
                                         const SSystem::SXMLDocument *, MGLResourceProducer *) {
  if (style == nullptr) return nullptr;
  auto *message = new MGLSpriteMessage();
  MGLSpriteMessage::MessageStyle read;
  SSystem::SString face, rubyFace;
  MGLSpriteMessage::ReadStyleXML(read, face, rubyFace, style);
  message->SetMessageStyle(read);
  if (style->GetAttrIntegerLiteral(L"buffered", 0) != 0) {
    message->CreateBuffer(FormItemSide(style, L"width"), FormItemSide(style, L"height"), 0x4000001, 32, 0, false,
                          false, 0);
  } else {
    uint32_t atlas[2] = {1, 1};
    MGLBasicFormParser::MessageAtlasSize(style, atlas);
    message->SetCharacterAtlas(static_cast<int32_t>(std::min<uint32_t>(atlas[0], 0x7FFFFFFF)),
                               static_cast<int32_t>(std::min<uint32_t>(atlas[1], 0x7FFFFFFF)));
  }
  auto *item = new MGLBasicForm::Sprite();
  item->SetSprite(message);
  return item;
}

MGLBasicForm::Item *BuildFormRichTextItem(MGLBasicFormParser *, MGLBasicForm *form, const SSystem::SXMLDocument *style,
                                          const SSystem::SXMLDocument *, MGLResourceProducer *) {
  if (style == nullptr) return nullptr;
  auto *view = new MGLSpriteSmartTextView();
  MGLSpriteMessage::MessageStyle read;
  SSystem::SString face, rubyFace;
  MGLSpriteMessage::ReadBaseStyleXML(read, face, rubyFace, style);
  view->SetViewSize(FormItemSide(style, L"width"), FormItemSide(style, L"height"),
                    style->GetAttrIntegerLiteral(L"buffered", 1) != 0);
  view->SetMessageStyle(read);
  if (form != nullptr) {
    if (const SSystem::SString *path = style->FindAttrText(L"scroll_bar")) {
      SSystem::SString copy = *path;
      MGLBasicForm::Item *found = form->FindItem(copy.GetWideCharArray());
      if (auto *track = found != nullptr ? BSLCast<MGLBasicForm::TrackBar>(found) : nullptr) {
        view->SetTrackBar(track);
        view->UpdateScrollBars();
      }
    }
  }
  auto *item = new MGLBasicForm::Sprite();
  item->SetSprite(view);
  return item;
}

}  // namespace

void mglxRegisterMessageFormItems() {
  MGLBasicFormParser::RegisterItemBuilder(L"message", BuildFormMessageItem);
  MGLBasicFormParser::RegisterItemBuilder(L"rich_text", BuildFormRichTextItem);
}

}  // namespace MovenaGL
