// The XML side of the button: the style reader, the button's own command elements and the
// two listeners those elements can attach.
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button_listeners.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

// The status element names in status order.
constexpr const wchar_t *kButtonStatusElementNames[MGLSpriteButton::statusCount] = {
    L"normal", L"focus", L"pushed", L"pushed_focus", L"active", L"active_pushed", L"disabled", L"push_disabled",
};

SSystem::SXMLDocument *ButtonXmlFirstChild(const SSystem::SXMLDocument *element, const wchar_t *name) {
  return element->FindElement(SSystem::SXMLDocument::xmlTag, name);
}

// Whether the attribute is present and its text equals `text` exactly.
bool ButtonXmlAttrIs(const SSystem::SXMLDocument *element, const wchar_t *name, const wchar_t *text) {
  const SSystem::SString *value = element->FindAttrText(name);
  return value != nullptr && value->Compare(text) == 0;
}

// Attribute integers arrive as 64-bit values and are saturated, not cut down: 3000000000 becomes
// 2147483647, where a plain narrowing would wrap it to -1294967296 and turn a long delay or a
// large step into a negative one.
int32_t ButtonXmlClampInt(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Resolves the element's "image" source into the entry; false when the attribute is absent.
bool ButtonXmlResolveImage(MGLSkinManager &skin, MGLSpriteButton::ImageEntry *entry,
                           const SSystem::SXMLDocument *element, bool skipEmpty) {
  const SSystem::SString *source = element->FindAttrText(L"image");
  // With skipEmpty an empty source counts as absent and the entry keeps what it had. Without it
  // the empty text still goes to the skin manager, and the result is true.
  if (source == nullptr || (skipEmpty && source->IsEmpty())) return false;
  SSystem::SString text = *source;
  skin.ResolveImageSource(entry, text.GetWideCharArray());
  return true;
}

// The formed parent of the button and the sprite its "target" attribute names, or null.
MGLSprite *ButtonXmlFindTarget(MGLSpriteButton *button, const SSystem::SXMLDocument *element,
                               MGLSpriteFormed **formedOut) {
  // The parent is looked up while the element is being read, so the button has to be a child of a
  // formed sprite by then; otherwise there is nothing to search and the result is null.
  MGLSpriteFormed *formed = BSLCast<MGLSpriteFormed>(button->GetParent());
  if (formed == nullptr) return nullptr;
  const SSystem::SString *path = element->FindAttrText(L"target");
  if (path == nullptr) return nullptr;
  SSystem::SString text = *path;
  // The pointer may refer to storage inside the local copy, so the copy has to stay in scope until
  // the search below is done.
  const wchar_t *wide = text.GetWideCharArray();
  // Written before the search, so a caller can receive the formed parent together with a null
  // target. With no formed parent or no "target" attribute it is left untouched, which is why
  // callers initialize it to null.
  if (formedOut != nullptr) *formedOut = formed;
  return formed->FindSprite(wide != nullptr ? wide : L"");
}

}  // namespace

// The style.

void MGLSpriteButton::LoadButtonStyleXML(MGLSkinManager &skin, ButtonStyle &style,
                                         SSystem::SString faces[statusCount], const SSystem::SXMLDocument *element) {
  // The element is laid over what the style already holds: a missing child element or attribute
  // leaves its field alone, and maskStatus only gains bits. The same style can therefore be passed
  // through several elements, the later ones overriding just what they mention.
  if (element == nullptr) return;
  if (const SSystem::SXMLDocument *arrange = ButtonXmlFirstChild(element, L"arrange")) {
    if (ButtonXmlAttrIs(arrange, L"type", L"button")) {
      style.typeButton = typeNormal;
    } else if (ButtonXmlAttrIs(arrange, L"type", L"check")) {
      style.typeButton = typeCheck;
    } else if (ButtonXmlAttrIs(arrange, L"type", L"radio")) {
      style.typeButton = typeRadio;
    }
  }
  if (const SSystem::SXMLDocument *mask = ButtonXmlFirstChild(element, L"mask")) {
    ButtonXmlResolveImage(skin, &style.imgMask, mask, true);
    // Three outcomes: no "rect" attribute keeps the current flag, the exact text "true" sets it,
    // and any other text clears it.
    if (mask->FindAttrText(L"rect") != nullptr) style.flagHitRect = ButtonXmlAttrIs(mask, L"rect", L"true");
  }
  for (int32_t k = 0; k < statusCount; ++k) {
    const SSystem::SXMLDocument *child = ButtonXmlFirstChild(element, kButtonStatusElementNames[k]);
    if (child == nullptr) continue;
    ButtonXmlResolveImage(skin, &style.imgButton[k], child, false);
    // The colour already in the style is the fallback, so an element that only changes the image
    // or the text keeps it.
    style.rgbaBackColor[k] =
        static_cast<uint32_t>(child->GetAttrIntegerLiteral(L"color", static_cast<int64_t>(style.rgbaBackColor[k])));
    MGLSpriteTextStyle::ReadTextStyle(style.textStyle[k], faces[k], child);
    // The bit records that the status element was present, even if it named no image. With
    // "normal" (k = 0) and "pushed" (k = 2) given, the mask gains 1 + 4 = 5.
    style.maskStatus |= 1u << k;
  }
}

// The button's own command elements.

int32_t MGLSpriteButton::LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) {
  // Each command recognised below returns 0 itself; a null element and all other tags are left to
  // the base sprite.
  if (element == nullptr) return MGLSprite::LoadXMLAttributes(element, reply);
  const SSystem::SString &tag = element->tag;
  if (tag.Compare(L"right_click") == 0) {
    rightClickParam_ = element->GetAttrIntegerLiteral(L"parameter", rightClickParam_);
    rightClick_ = true;
    return 0;
  }
  if (tag.Compare(L"push_repeat") == 0) {
    // The current values serve as fallbacks, so a bare push_repeat element turns repeating on with
    // the timing the button already has.
    repeatBefore_ = ButtonXmlClampInt(element->GetAttrIntegerLiteral(L"before_repeat", repeatBefore_));
    repeatInterval_ = ButtonXmlClampInt(element->GetAttrIntegerLiteral(L"interval", repeatInterval_));
    pushRepeat_ = true;
    return 0;
  }
  if (tag.Compare(L"status_notification") == 0) {
    statusParam_ = element->GetAttrIntegerLiteral(L"parameter", statusParam_);
    statusCommand_ = true;
    return 0;
  }
  if (tag.Compare(L"drag") == 0) {
    const SSystem::SString *enable = element->FindAttrText(L"enable");
    // Dragging is on when "enable" is left out; once the attribute is there, only the exact text
    // "true" keeps it on.
    dragEnabled_ = enable == nullptr || enable->Compare(L"true") == 0;
    dragThreshold_ = ButtonXmlClampInt(element->GetAttrIntegerLiteral(L"threshold", dragThreshold_));
    return 0;
  }
  if (tag.Compare(L"status_reflection") == 0) {
    auto *listener = new MGLSpriteButtonStatusReflectionListener();
    MGLSpriteFormed *formed = nullptr;
    MGLSprite *target = ButtonXmlFindTarget(this, element, &formed);
    MGLSkinManager *skin = formed != nullptr ? formed->GetSkinManager() : nullptr;
    // The skin manager comes from the formed parent, so both lookups have to succeed. If one fails
    // the new listener is deleted here, as nothing else holds it yet, and the element still counts
    // as handled: the result is 0, as on success.
    if (target == nullptr || skin == nullptr) {
      delete listener;
      return 0;
    }
    listener->target = target;
    for (int32_t k = 0; k < statusCount; ++k) {
      const SSystem::SXMLDocument *child = ButtonXmlFirstChild(element, kButtonStatusElementNames[k]);
      if (child == nullptr) continue;
      ButtonXmlResolveImage(*skin, &listener->entries[k], child, false);
      listener->images[k] = listener->entries[k].image.Get();
      // Unlike the style's maskStatus, this bit depends on the image having been resolved, not on
      // the element being present. A status element without a usable image leaves its bit clear.
      if (listener->images[k].Get() != nullptr) listener->mask |= 1u << k;
    }
    // Attached last, when the target, the images and the mask are all filled in, so a status
    // change cannot reach a half-built listener. From here on this function no longer deletes it.
    AttachOwnedButtonListener(listener);
    return 0;
  }
  if (tag.Compare(L"scroll") == 0) {
    auto *listener = new MGLSpriteScrollButtonListener();
    MGLSprite *target = ButtonXmlFindTarget(this, element, nullptr);
    if (target == nullptr) {
      delete listener;
      return 0;
    }
    listener->target = target;
    // A negative offset scrolls the other way, and a missing one gives a step of 1.
    listener->offset = ButtonXmlClampInt(element->GetAttrIntegerLiteral(L"offset", 1));
    // A missing or unknown type leaves the listener's own default, scrollDefault.
    if (ButtonXmlAttrIs(element, L"type", L"vert")) {
      listener->bar = scrollVert;
    } else if (ButtonXmlAttrIs(element, L"type", L"horz")) {
      listener->bar = scrollHorz;
    }
    AttachOwnedButtonListener(listener);
    return 0;
  }
  return MGLSprite::LoadXMLAttributes(element, reply);
}

// The listeners.

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteButtonStatusReflectionListener,
                            "MovenaGL::MGLSpriteButtonStatusReflectionListener", MGLSpriteButtonListener)

bool MGLSpriteButtonStatusReflectionListener::OnButtonPushed(MGLSpriteButton *, bool) { return false; }

int32_t MGLSpriteButtonStatusReflectionListener::OnChangedButtonStatus(MGLSpriteButton *button) {
  MGLSprite *sprite = target.Get();
  // The target is held by reference and looked up again at each change, so a reference that yields
  // nothing simply ends the update.
  if (sprite == nullptr || button == nullptr) return 0;
  // One index serves both arrays: images[k] and entries[k] were filled from the same status
  // element, so the image and its clip stay matched.
  const int32_t index = MGLSpriteButton::SelectStatusImage(mask, button->GetButtonStatus());
  auto *animator = new MGLSpriteAnimator();
  animator->AttachImage(images[index].Get(), entries[index].clip);
  // The images and the imager are replaced under one lock, so the sprite is not left between the
  // two with new images and the old imager. The animator is given its image beforehand because the
  // sprite's images are then read from it.
  sprite->LockAt(MGLSpriteButton::kButtonLockSource, __LINE__, -1);
  sprite->AttachImage(animator->GetImage(), animator->GetLeftImage());
  sprite->SetImager(animator);
  sprite->Unlock();
  return 0;
}

void MGLSpriteButtonStatusReflectionListener::OnBeginDrag(MGLSpriteButton *, double, double) {}

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteScrollButtonListener, "MovenaGL::MGLSpriteScrollButtonListener",
                            MGLSpriteButtonListener)

bool MGLSpriteScrollButtonListener::OnButtonPushed(MGLSpriteButton *, bool) {
  if (MGLSprite *sprite = target.Get()) {
    // The sum is formed in 64 bits and clamped afterwards: at position 2147483647 a step of 1
    // gives 2147483648, which is brought back to 2147483647 and does not overflow.
    const int64_t position = static_cast<int64_t>(sprite->GetScrollPos(bar)) + offset;
    sprite->SetScrollPos(ButtonXmlClampInt(position), bar);
  }
  return false;
}

int32_t MGLSpriteScrollButtonListener::OnChangedButtonStatus(MGLSpriteButton *) { return 0; }

void MGLSpriteScrollButtonListener::OnBeginDrag(MGLSpriteButton *, double, double) {}

}  // namespace MovenaGL
