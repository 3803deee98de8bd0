// Message styles: attaching a skin's style manager, applying a declared style by name (speed,
// effect and writing position stay), and the style document of a save with its android_style
// element.
#include <cstdint>
#include <string>

#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "bindings/lindrel/objects/message/bvs_message_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"

namespace {

// Both texts have static storage, so the pointer ApplyStyle returns stays valid when it is passed
// on through failure.
const char kNoStyleManager[] = "MessageSprite has no attached style manager";
const char kStyleNotFound[] = "MessageSprite style was not found";

// 0 opaque .. 256 invisible, from an ARGB value's alpha.
int64_t StyleTransparency(uint32_t argb) {
  // Computes 256 minus a * 256 / 255 rounded up; the multiply and shift stand in for the division.
  // Alpha 255 gives 256 - 256 = 0, alpha 0 gives 256 - 0 = 256, and alpha 128 gives 256 - 129 =
  // 127.
  const uint64_t a = argb >> 24;
  return 256 - static_cast<int64_t>(((a * 256 + 254) * 32897) >> 23);
}

void SetUnsigned(SSystem::SXMLDocument *element, const wchar_t *name, uint32_t value) {
  element->SetAttrInteger(name, value);
}

// Values that may be negative go through here: a shadow offset of -2 passed to SetUnsigned would
// arrive as 4294967294.
void SetSigned(SSystem::SXMLDocument *element, const wchar_t *name, int32_t value) {
  element->SetAttrInteger(name, value);
}

// A null face is written as an empty string. Of the style bits only bold and italic appear here;
// the whole word goes into android_style.
void SetFontAttributes(SSystem::SXMLDocument *element, const MovenaGL::MGLFontStyle &font) {
  element->SetAttrString(L"face", font.strFace != nullptr ? font.strFace : L"");
  SetUnsigned(element, L"size", font.nSize);
  element->SetAttrString(L"bold", (font.nStyles & MovenaGL::MGLFontStyle::styleBold) != 0 ? L"true" : L"false");
  element->SetAttrString(L"italic", (font.nStyles & MovenaGL::MGLFontStyle::styleItalic) != 0 ? L"true" : L"false");
}

// Splits one ARGB word in two: 0x80FF0000 becomes color 16711680 and transparency 127.
void SetColorAttributes(SSystem::SXMLDocument *element, uint32_t argb) {
  SetUnsigned(element, L"color", argb & 0x00FFFFFFu);
  SetUnsigned(element, L"transparency", static_cast<uint32_t>(StyleTransparency(argb)));
}

}  // namespace

// Returns 3 for a null manager, before anything has changed. When the style cannot be applied it
// returns 1 with the text in failure, and the new manager and name stay attached.
int32_t BVSMessageSprite::AttachStyleManager(std::shared_ptr<MovenaGL::MGLSkinManager> manager, const wchar_t *name,
                                             const char **failure) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (manager == nullptr) return 3;
  styleManager = std::move(manager);
  styleName = name != nullptr ? name : L"";
  if (GetBridge()->GetAttachedSkin() != styleManager.get()) GetBridge()->AttachSkin(styleManager.get());
  if (const char *failed = ApplyStyle(styleName.c_str())) {
    if (failure != nullptr) *failure = failed;
    return 1;
  }
  // Reached only once the named style is in force, so a failed attach leaves the earlier copy
  // alone. ApplyStyle by itself, as the \style; escape calls it, takes no copy.
  TakeStyleCopy();
  return 0;
}

// Also runs inside AttachStyleManager and OutputMessage, which already hold the system lock, so
// the lock has to allow nested holds on one thread.
const char *BVSMessageSprite::ApplyStyle(const wchar_t *name) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (styleManager == nullptr) return kNoStyleManager;
  // An empty name means the style given at attach time, so the escape "\style;:" goes back to it.
  const std::wstring wanted = name != nullptr && name[0] != 0 ? std::wstring(name) : styleName;
  const SSystem::SXMLDocument *element = styleManager->FindStyle(wanted.c_str());
  if (element == nullptr) return kStyleNotFound;
  MessageBridge *native = GetBridge();
  MovenaGL::MGLSpriteMessage::MessageStyle copy;
  // The style element is read over a copy of the current style, and a failed lookup has returned
  // by now, so the message is never left half changed.
  native->GetMessageStyle(&copy);
  const MovenaGL::MGLSpriteMessage::ViewActionStyle action = native->OutputAction();
  const int32_t penX = native->OutputContext().penX, penY = native->OutputContext().penY;
  // These strings must live until SetMessageStyle has run: a font's strFace is a bare pointer and
  // may point into them.
  SSystem::SString face, rubyFace;
  MovenaGL::MGLSpriteMessage::ReadStyleXML(copy, face, rubyFace, element);
  // The copy starts at the top left of the writable rectangle, but the real pen position is put
  // back after SetMessageStyle. A style change in mid-line therefore goes on at the same spot.
  copy.context.penX = writableRect.left;
  copy.context.penY = writableRect.top;
  copy.context.rectWritable = writableRect;
  copy.viewAction = action;
  native->SetMessageStyle(copy);
  native->OutputAction() = action;
  native->OutputContext().penX = penX;
  native->OutputContext().penY = penY;
  LogState("style", 0, 0);
  return nullptr;
}

// Describes the style output is using at this moment, including what escapes have changed, and
// replaces whatever the document held.
void BVSMessageSprite::BuildStyleDocument(SSystem::SXMLDocument *document) {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  document->Clear();
  document->type = SSystem::SXMLDocument::xmlNone;
  MessageBridge *native = GetBridge();
  const MovenaGL::MGLFontStyle &font = native->GetFontStyle();
  const MovenaGL::MGLLetteringContext &context = native->OutputContext();
  const MovenaGL::MGLLetteringDecoration &d = native->GetDecoration();
  SetFontAttributes(document->AddElement(L"font"), font);
  SetFontAttributes(document->AddElement(L"ruby"), native->GetStyle().fontRuby);
  SSystem::SXMLDocument *arrange = document->AddElement(L"arrange");
  static constexpr const wchar_t *kAlign[] = {L"left", L"right", L"center", L"accordance"};
  // Bit 0 of flagVertical overrides the alignment. Otherwise typeAlignment picks the name, 1 for
  // right and 2 for center as the escapes set them, and values above 3 are held at 3 to stay
  // inside the table.
  arrange->SetAttrString(L"align", (context.flagVertical & 1) != 0 ? L"top" : kAlign[std::min<uint16_t>(context.typeAlignment, 3)]);
  SetSigned(arrange, L"line_height", context.pitchLine);
  SetSigned(arrange, L"indent", context.widthIndent);
  SetSigned(arrange, L"pitch", context.pitchChar);
  SetSigned(arrange, L"tab_pitch", context.pitchTab);
  SetColorAttributes(document->AddElement(L"text"), d.rgbaBody);
  SSystem::SXMLDocument *shadow = document->AddElement(L"shadow");
  SetColorAttributes(shadow, d.rgbaShadow);
  SetSigned(shadow, L"x", d.ptShadowX);
  SetSigned(shadow, L"y", d.ptShadowY);
  SSystem::SXMLDocument *border = document->AddElement(L"border");
  SetColorAttributes(border, d.rgbaBorder);
  SetUnsigned(border, L"width", d.widthBorder);
  // Keeps the raw words beside the readable elements. The decoration flags, the second border and
  // style bits other than bold and italic are stored nowhere else in the document.
  SSystem::SXMLDocument *android = document->AddElement(L"android_style");
  SetUnsigned(android, L"font_flags", font.nStyles);
  SetUnsigned(android, L"flags", d.nFlags);
  SetUnsigned(android, L"body", d.rgbaBody);
  SetUnsigned(android, L"shadow", d.rgbaShadow);
  SetUnsigned(android, L"border", d.rgbaBorder);
  SetUnsigned(android, L"border2", d.rgbaBorder2);
  SetUnsigned(android, L"width", d.widthBorder);
  SetUnsigned(android, L"width2", d.widthBorder2);
}

// A document without the element leaves native as it is and counts as success. An attribute that
// is absent keeps the current value.
int32_t BVSMessageSprite::ReadAndroidStyle(const SSystem::SXMLDocument &document, MovenaGL::MGLSpriteMessage *native) {
  const SSystem::SXMLDocument *android = document.FindElement(SSystem::SXMLDocument::xmlTag, L"android_style");
  if (android == nullptr) return 0;
  auto read = [android](const wchar_t *name, uint32_t current) {
    return static_cast<uint32_t>(android->GetAttrInteger(name, current));
  };
  const uint32_t flags = read(L"font_flags", native->GetFontStyle().nStyles);
  // The font goes first because it is the one step that can fail; its code is returned before any
  // decoration field is touched. Size and face are passed back unchanged, as the element holds
  // only the flags.
  if (const int32_t failed = native->SelectOutputFont(flags, native->GetFontStyle().nSize, native->GetCurrentFace())) {
    return failed;
  }
  MovenaGL::MGLLetteringDecoration &d = native->OutputDecoration();
  d.nFlags = read(L"flags", d.nFlags);
  d.rgbaBody = read(L"body", d.rgbaBody);
  d.rgbaShadow = read(L"shadow", d.rgbaShadow);
  d.rgbaBorder = read(L"border", d.rgbaBorder);
  d.rgbaBorder2 = read(L"border2", d.rgbaBorder2);
  d.widthBorder = read(L"width", d.widthBorder);
  d.widthBorder2 = read(L"width2", d.widthBorder2);
  return 0;
}
