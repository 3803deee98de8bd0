/*
 * Carries a message style between the script's structure and the engine's record, in both
 * directions. The text members go through a temporary TextStyle, so the shared text style
 * converters do that part; ruby font, link decorations and view action are then fetched by name
 * and handled one at a time. A part the structure does not have is skipped without an error.
 */
#include "bindings/sorvath/sprite/message_style_converter.h"

#include <cstring>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLSpriteMessage;

// The view action block: msecPerChar, msecFade, vMove, vZoom, zRotation, 4 bytes unused.
void ReadViewAction(MGLSpriteMessage::ViewActionStyle &out, const uint8_t *block) {
  // memcpy lets the block lie at any alignment in script memory.
  std::memcpy(&out.msecPerChar, block + 0, 4);
  std::memcpy(&out.msecFade, block + 4, 4);
  std::memcpy(out.vMove, block + 8, 8);
  std::memcpy(out.vZoom, block + 16, 8);
  std::memcpy(&out.zRotation, block + 24, 4);
}

// Writes the same offsets as ReadViewAction, so the two must change together. Bytes 28 to 31 are
// left untouched.
void WriteViewAction(uint8_t *block, const MGLSpriteMessage::ViewActionStyle &action) {
  std::memcpy(block + 0, &action.msecPerChar, 4);
  std::memcpy(block + 4, &action.msecFade, 4);
  std::memcpy(block + 8, action.vMove, 8);
  std::memcpy(block + 16, action.vZoom, 8);
  std::memcpy(block + 24, &action.zRotation, 4);
}

}  // namespace

void ConvertMessageStyle(MGLSpriteMessage::MessageStyle &out, LMessageStyleStorage &storage, LObject *messageStyle) {
  if (messageStyle == nullptr) return;
  MGLSpriteMessage::TextStyle text;
  // Filled from out first, so whatever ConvertTextStyle leaves alone comes back unchanged.
  text.boxAlign = out.boxAlign;
  text.font = out.font;
  text.context = out.context;
  text.decoration = out.decoration;
  ConvertTextStyle(text, storage.text, messageStyle);
  out.boxAlign = text.boxAlign;
  out.font = text.font;
  out.context = text.context;
  out.decoration = text.decoration;
  LObjPtr ruby = LObjPtr::Adopt(messageStyle->GetElementAs(U"fontRuby"));
  if (ruby) ConvertFontStyle(out.fontRuby, storage.rubyFace, ruby.Get());
  if (const auto *links = static_cast<const uint8_t *>(messageStyle->GetPointerAs(U"decoLink", kLinkDecorationBytes))) {
    // With 108 bytes each, the links start at 0, 108 and 216. Each has its own row of linkValues,
    // so one link's values do not overwrite another's.
    for (size_t i = 0; i < 3; ++i) ConvertDecoration(out.decoLink[i], storage.linkValues[i], links + i * kDecorationBytes);
  }
  if (const auto *action = static_cast<const uint8_t *>(messageStyle->GetPointerAs(U"viewAction", kViewActionBytes))) {
    ReadViewAction(out.viewAction, action);
  }
}

void ConvertMessageStyleBack(LObject *messageStyle, const MGLSpriteMessage::MessageStyle &style) {
  if (messageStyle == nullptr) return;
  MGLSpriteMessage::TextStyle text;
  text.boxAlign = style.boxAlign;
  text.font = style.font;
  text.context = style.context;
  text.decoration = style.decoration;
  ConvertTextStyleBack(messageStyle, text);
  LObjPtr ruby = LObjPtr::Adopt(messageStyle->GetElementAs(U"fontRuby"));
  if (ruby) ConvertFontStyleBack(ruby.Get(), style.fontRuby);
  // The pointer leads into the structure's own memory, so the decorations are written in place.
  if (auto *links = static_cast<uint8_t *>(messageStyle->GetPointerAs(U"decoLink", kLinkDecorationBytes))) {
    for (size_t i = 0; i < 3; ++i) ConvertDecorationBack(links + i * kDecorationBytes, style.decoLink[i]);
  }
  if (auto *action = static_cast<uint8_t *>(messageStyle->GetPointerAs(U"viewAction", kViewActionBytes))) {
    WriteViewAction(action, style.viewAction);
  }
}

}  // namespace Sorvath
