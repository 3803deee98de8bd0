// How a skin page builds its "button" items and the buttons of a button style.
#include <cstdint>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

// Clamps instead of cutting bits off: 4294967297 gives 2147483647, where the bare cast would keep
// the low 32 bits and give 1.
int32_t SkinButtonSizeValue(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Leaves style and faces as they are when styleId is null or the skin has no such style. The face
// pointers in style point at strings kept in faces, so the caller must keep both alive together.
void ReadSkinButtonStyle(MGLSkinManager &skin, const SSystem::SString *styleId, MGLSpriteButton::ButtonStyle &style,
                         SSystem::SString faces[MGLSpriteButton::statusCount]) {
  if (styleId == nullptr) return;
  SSystem::SString id = *styleId;
  const wchar_t *wide = id.GetWideCharArray();
  if (SSystem::SXMLDocument *found = skin.FindStyle(wide != nullptr ? wide : L"")) {
    MGLSpriteButton::LoadButtonStyleXML(skin, style, faces, found);
  }
}

// An attribute that is present wins over the fallback even when its text is empty. With a null
// element the attribute name is not read, so it may be null too.
MGLAudioPlayer *SkinButtonSound(MGLSkinManager &skin, SSystem::SXMLDocument *element, const wchar_t *attribute,
                                const wchar_t *fallback) {
  SSystem::SString name(fallback);
  if (element != nullptr) {
    if (const SSystem::SString *given = element->FindAttrText(attribute)) name = *given;
  }
  const wchar_t *wide = name.GetWideCharArray();
  return skin.GetSystemSound(wide != nullptr ? wide : L"");
}

MGLSprite *BuildSkinButtonItem(MGLSkinManager &skin, SSystem::SXMLDocument &element) {
  MGLSpriteButton::ButtonStyle style;
  SSystem::SString faces[MGLSpriteButton::statusCount];
  // The named style is loaded first and the inner element second. The loader changes only what an
  // element gives, so the inner one overrides single values and the rest of the named style stays.
  ReadSkinButtonStyle(skin, element.FindAttrText(L"style"), style, faces);
  if (SSystem::SXMLDocument *inner = element.FindElement(SSystem::SXMLDocument::xmlTag, L"style")) {
    MGLSpriteButton::LoadButtonStyleXML(skin, style, faces, inner);
  }
  // A missing size gives 0. The button then takes the size for its text box and its hit test from
  // its images.
  const int32_t width = SkinButtonSizeValue(element.GetAttrIntegerLiteral(L"width", 0));
  const int32_t height = SkinButtonSizeValue(element.GetAttrIntegerLiteral(L"height", 0));
  MGLAudioPlayer *focus = SkinButtonSound(skin, &element, L"focus_se", L"IDSE_BUTTON_FOCUS");
  MGLAudioPlayer *push = SkinButtonSound(skin, &element, L"pushed_se", L"IDSE_BUTTON_PUSHED");
  auto *button = new MGLSpriteButton();
  // The button makes its own strings of the face names here, so the local faces may end with this
  // function.
  button->SetButtonStyle(style);
  button->SetButtonSize(width, height);
  const SSystem::SString *text = element.FindAttrText(L"text");
  button->SetText(text != nullptr ? *text : SSystem::SString());
  button->AttachSoundEffect(focus, push);
  return button;
}

MGLSprite *BuildSkinButtonFromStyle(MGLSkinManager &skin, SSystem::SXMLDocument &styleElement) {
  MGLSpriteButton::ButtonStyle style;
  SSystem::SString faces[MGLSpriteButton::statusCount];
  MGLSpriteButton::LoadButtonStyleXML(skin, style, faces, &styleElement);
  const MGLSpriteButton::ImageEntry &normal = style.imgButton[MGLSpriteButton::statusNormal];
  // Only a clip on the normal image gives a size here; without one both sides stay 0.
  const int32_t width = normal.HasClip() ? normal.rect.width : 0;
  const int32_t height = normal.HasClip() ? normal.rect.height : 0;
  MGLAudioPlayer *focus = SkinButtonSound(skin, nullptr, nullptr, L"IDSE_BUTTON_FOCUS");
  MGLAudioPlayer *push = SkinButtonSound(skin, nullptr, nullptr, L"IDSE_BUTTON_PUSHED");
  auto *button = new MGLSpriteButton();
  button->SetButtonStyle(style);
  button->SetButtonSize(width, height);
  button->AttachSoundEffect(focus, push);
  return button;
}

// The pointers handed out still belong to the button. With a capacity of 3 the call fills three
// entries and returns 3; an entry is null when the style's mask leaves that status out.
uint32_t SkinButtonStatusImages(MGLSprite *item, MGLImageObject **images, uint32_t capacity) {
  auto *button = BSLCast<MGLSpriteButton>(item);
  if (button == nullptr || images == nullptr) return 0;
  uint32_t count = 0;
  for (; count < capacity && count < static_cast<uint32_t>(MGLSpriteButton::statusCount); ++count) {
    images[count] = button->GetStatusImage(static_cast<int32_t>(count));
  }
  return count;
}

const MGLSkinItemRegistration kSkinButtonItemRegistration(
    MGLSkinItemBuilder{L"button", BuildSkinButtonItem, BuildSkinButtonFromStyle, SkinButtonStatusImages, nullptr});

}  // namespace

}  // namespace MovenaGL
