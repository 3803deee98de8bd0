/*
 * Adds two item kinds to the form parser by registering one builder for each tag. A builder reads
 * the style element, makes the sprite, asks the parser's image budget for the pixels it wants and
 * wraps the sprite in a form sprite item, which it returns. A refused budget costs the sprite its
 * buffer or atlas, but the item is still built. Without a style or a parser a builder returns null
 * before it creates anything.
 */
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

// Form attributes are plain signed decimals, as every other item of a form reads them.
uint32_t FormItemSide(const SSystem::SXMLDocument *style, const wchar_t *name) {
  // Negative sides become 0 before the cast, so "-5" cannot turn into a huge unsigned width.
  return static_cast<uint32_t>(std::clamp<int64_t>(style->GetAttrInteger(name, 0), 0, 0x7FFFFFFF));
}

// The buffer or atlas goes to the parser's image budget first: a message whose image the build
// cannot afford is built without it.
MGLBasicForm::Item *BuildFormMessageItem(MGLBasicFormParser *parser, MGLBasicForm *, const SSystem::SXMLDocument *style,
                                         const SSystem::SXMLDocument *, MGLResourceProducer *) {
  if (style == nullptr || parser == nullptr) return nullptr;
  auto *message = new MGLSpriteMessage();
  MGLSpriteMessage::MessageStyle read;
  // The style's font faces can point into these strings, so they must live until the style has
  // been set on the sprite.
  SSystem::SString face, rubyFace;
  MGLSpriteMessage::ReadStyleXML(read, face, rubyFace, style);
  message->SetMessageStyle(read);
  if (style->GetAttrInteger(L"buffered", 0) != 0) {
    const uint32_t width = FormItemSide(style, L"width");
    const uint32_t height = FormItemSide(style, L"height");
    // The reservation comes before the buffer, so no pixels are allocated that the budget has
    // refused.
    if (parser->ReserveItemImage(width, height)) message->CreateBuffer(width, height, 0x4000001, 32, 0, false, false, 0);
  } else {
    uint32_t atlas[2] = {1, 1};
    MGLBasicFormParser::MessageAtlasSize(style, atlas);
    const uint32_t width = std::min<uint32_t>(atlas[0], 0x7FFFFFFF);
    const uint32_t height = std::min<uint32_t>(atlas[1], 0x7FFFFFFF);
    if (parser->ReserveItemImage(width, height)) {
      message->SetCharacterAtlas(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
  }
  auto *item = new MGLBasicForm::Sprite();
  item->SetSprite(message);
  return item;
}

MGLBasicForm::Item *BuildFormRichTextItem(MGLBasicFormParser *parser, MGLBasicForm *form,
                                          const SSystem::SXMLDocument *style, const SSystem::SXMLDocument *,
                                          MGLResourceProducer *) {
  if (style == nullptr || parser == nullptr) return nullptr;
  auto *view = new MGLSpriteSmartTextView();
  MGLSpriteMessage::MessageStyle read;
  SSystem::SString face, rubyFace;
  // The base read leaves out the "action" element, so a rich text view takes no fade or motion
  // from its style.
  MGLSpriteMessage::ReadBaseStyleXML(read, face, rubyFace, style);
  const uint32_t width = FormItemSide(style, L"width");
  const uint32_t height = FormItemSide(style, L"height");
  const bool buffered = style->GetAttrInteger(L"buffered", 1) != 0;
  // An unbuffered view reserves nothing, because the budget is asked after the flag. Unlike the
  // message item, this one is buffered unless the style says 0.
  view->SetViewSize(width, height, buffered && parser->ReserveItemImage(width, height));
  view->SetMessageStyle(read);
  if (form != nullptr) {
    if (const SSystem::SString *path = style->FindAttrText(L"scroll_bar")) {
      SSystem::SString copy = *path;
      MGLBasicForm::Item *found = form->FindItem(copy.GetWideCharArray());
      // The bar is looked up while this item is being built, so the form must already hold it. An
      // unknown name or an item of another kind leaves the view without a track bar.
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
