/*
 * Drives one message window through the sprites or form items its configuration refers to: window,
 * name, face, text and wait indicators. Methods resolve those references when called, and a
 * reference that is unset or of an unexpected class makes the step do nothing. Timed changes are
 * queued as actions and finished by later calls, so the caller has to keep polling:
 * FinishFaceTransition removes a faded face, and IsMessageClearing completes a timed clear. The
 * visible and clearing flags carry that state between calls. Buttons and selector creation are
 * passed on to the processor.
 */
#include "scenario/message/ngl_std_message.h"

#include <algorithm>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_animation.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_item.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "scenario/message/ngl_message_voice.h"
#include "scenario/message/ngl_sprite_lock.h"
#include "scenario/module/ngl_module.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLStdMessageProcessor::StdMessage, "SellundraGL::NGLStdMessageProcessor::StdMessage",
                            NGLMessageProcessor::UIMessage)

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteAction;
using MovenaGL::MGLSpriteMessage;

// Null both for an unset reference and for a target of another class, so callers can try a sprite
// first and a form item next.
MGLSprite *SpriteOf(const SSystem::SSyncReference &element) {
  SSystem::SObject *target = element.GetTarget();
  return target != nullptr ? static_cast<MGLSprite *>(target->DynamicCast(&MGLSprite::kClassRecord)) : nullptr;
}

MGLBasicForm::Item *ItemOf(const SSystem::SSyncReference &element) {
  SSystem::SObject *target = element.GetTarget();
  return target != nullptr ? static_cast<MGLBasicForm::Item *>(target->DynamicCast(&MGLBasicForm::Item::kClassRecord))
                           : nullptr;
}

MGLSpriteMessage *MessageOf(const SSystem::SSyncReference &element) {
  SSystem::SObject *target = element.GetTarget();
  return target != nullptr ? static_cast<MGLSpriteMessage *>(target->DynamicCast(&MGLSpriteMessage::kClassRecord))
                           : nullptr;
}

// A form item's flag is a plain field, so the item must also be marked dirty; a sprite takes the
// change through its setter.
void SetElementVisible(const SSystem::SSyncReference &element, bool visible) {
  if (MGLSprite *sprite = SpriteOf(element)) {
    sprite->SetVisible(visible);
  } else if (MGLBasicForm::Item *item = ItemOf(element)) {
    item->visible = visible;
    item->SetDirty();
  }
}

// Null counts as empty text, which lets SetFace(nullptr) match the empty face name and return when
// there is no face.
bool SameText(const SSystem::SString &a, const wchar_t *b) {
  return CompareUnits(a, SSystem::SString(b != nullptr ? b : L"")) == 0;
}

// Scans back from the end and stops at the first separator, so a dot in a folder name does not
// count: "a.b/face" has no extension, "a/face.png" has one.
bool HasFileExtension(const SSystem::SString &path) {
  const char16_t *text = path.GetText();
  for (uint32_t i = path.GetLength(); i > 0; --i) {
    const char16_t c = text[i - 1];
    if (c == u'/' || c == u'\\') return false;
    if (c == u'.') return true;
  }
  return false;
}

// Negative times become 0 and long ones stop at INT32_MAX, so the narrowing cast cannot wrap.
uint32_t Duration(int64_t timeMs) { return static_cast<uint32_t>(std::clamp<int64_t>(timeMs, 0, INT32_MAX)); }

}  // namespace

// With the default speed of 128, 20 letters give (2000 + 500) * 128 = 320000, shifted to 1250,
// plus 500: 1750 ms. No letters still wait 750 ms. The product is taken in 32 unsigned bits.
int64_t NGLStdMessageProcessor::StdMessageConfig::ComputeAutoWaitTime(int64_t letters) const {
  const uint32_t product = static_cast<uint32_t>(letters * 100 + 500) * static_cast<uint32_t>(autoSpeed);
  return static_cast<int64_t>(product >> 8) + 500;
}

NGLStdMessageProcessor::StdMessage::StdMessage(NGLStdMessageProcessor *processor, const StdMessageConfig &configuration)
    : StdMessageConfig(configuration), processor_(processor) {}

// The face sprites are reset by hand because the lock ends with this body, before the members are
// destroyed; left to the members, they would be deleted without it.
NGLStdMessageProcessor::StdMessage::~StdMessage() {
  ReleaseReferencesNow();
  selector_.reset();
  MGLSprite *windowSprite = SpriteOf(window);
  NGLSpriteLock hold(windowSprite, __LINE__);
  outgoing_.reset();
  face_.reset();
}

// Detaches the sprite before deleting it, so the window keeps no child that is gone. Callers
// already hold the window's lock.
void NGLStdMessageProcessor::StdMessage::DropOutgoingFace() {
  if (MGLSprite *windowSprite = SpriteOf(window)) {
    if (outgoing_ != nullptr) windowSprite->DetachChild(outgoing_.get());
  }
  outgoing_.reset();
  outgoingName_ = SSystem::SString(L"");
}

// Meant to be called repeatedly: the outgoing face stays until its fade action has run out, then
// is dropped. Without a window sprite nothing happens.
void NGLStdMessageProcessor::StdMessage::FinishFaceTransition() {
  MGLSprite *windowSprite = SpriteOf(window);
  if (windowSprite == nullptr) return;
  NGLSpriteLock hold(windowSprite, __LINE__);
  if (outgoing_ != nullptr && outgoing_->GetActionCount() == 0) DropOutgoingFace();
}

// Needs both the flag and the element's own visibility. If the element was hidden elsewhere, the
// flag is cleared here too, so the next ShowWindow(true) acts instead of returning early as
// already shown.
bool NGLStdMessageProcessor::StdMessage::IsWindowVisible() {
  bool shown = false;
  if (MGLSprite *sprite = SpriteOf(window)) shown = sprite->IsVisible();
  else if (MGLBasicForm::Item *item = ItemOf(window)) shown = item->visible;
  if (visible_ && shown) return true;
  visible_ = false;
  return false;
}

bool NGLStdMessageProcessor::StdMessage::IsWindowAnimating() {
  if (MGLSprite *sprite = SpriteOf(window)) return sprite->GetActionCount() != 0;
  if (MGLBasicForm::Item *item = ItemOf(window)) return MGLBasicForm::FindItemAnimation(item->form, item) != nullptr;
  return false;
}

void NGLStdMessageProcessor::StdMessage::FinishWindowAnimation() {
  if (MGLSprite *sprite = SpriteOf(window)) {
    sprite->FlushAction();
  } else if (MGLBasicForm::Item *item = ItemOf(window)) {
    MGLBasicForm::StopItemAnimation(item->form, item);
  }
}

// Transparency runs from 0, opaque, to 256, fully transparent. A zero time applies the target at
// once; otherwise an action or item animation leads there.
void NGLStdMessageProcessor::StdMessage::ShowWindow(bool visible, int64_t timeMs) {
  // Asking for the current state starts nothing, but a zero time still settles an animation that
  // is under way.
  if (visible == visible_) {
    if (timeMs == 0) FinishWindowAnimation();
    return;
  }
  // The earlier animation is ended first, so that it does not compete with the new one for the
  // same properties.
  FinishWindowAnimation();
  MGLSprite *sprite = SpriteOf(window);
  MGLBasicForm::Item *item = sprite == nullptr ? ItemOf(window) : nullptr;
  const WindowState &target = visible ? shownState : hiddenState;
  // Without animateWindow the two WindowState records are ignored, including their zoom, which
  // defaults to 0; only transparency changes, to 0 or 256.
  const int32_t transparency = animateWindow ? target.transparency : (visible ? 0 : 256);
  const uint32_t clamped = static_cast<uint32_t>(std::clamp(transparency, 0, 256));
  if (sprite != nullptr) {
    NGLSpriteLock hold(sprite, __LINE__);
    if (timeMs == 0) {
      if (animateWindow) {
        sprite->SetPosition(target.x, target.y);
        sprite->SetZoom(target.zoomX, target.zoomY);
      }
      sprite->SetTransparency(static_cast<int32_t>(clamped));
    } else {
      auto *action = new MGLSpriteAction;
      action->duration = Duration(timeMs);
      action->SetTransparencyTo(sprite, clamped);
      if (animateWindow) {
        action->SetMoveTo(sprite, target.x, target.y, 0, 2);
        action->SetZoomTo(sprite, target.zoomX, target.zoomY, 0, 2);
      }
      sprite->AddAction(action);
    }
  } else if (item != nullptr) {
    const float position[2] = {static_cast<float>(target.x), static_cast<float>(target.y)};
    const float zoom[2] = {static_cast<float>(target.zoomX), static_cast<float>(target.zoomY)};
    if (timeMs == 0) {
      if (animateWindow) {
        item->position[0] = position[0];
        item->position[1] = position[1];
        item->zoom[0] = zoom[0];
        item->zoom[1] = zoom[1];
      }
      item->transparency = static_cast<int32_t>(clamped);
      item->SetDirty();
    } else {
      // Null position and zoom leave those parts out, matching the sprite branch, where the move
      // and zoom are added only with animateWindow.
      MGLBasicForm::AnimateItem(item->form, item, Duration(timeMs), animateWindow ? position : nullptr, clamped,
                                animateWindow ? zoom : nullptr, 0, 2, nullptr);
    }
  }
  // Set when the animation starts, not when it ends: a window fading out already counts as hidden.
  visible_ = visible;
}

void NGLStdMessageProcessor::StdMessage::SetCharacter(Character *character, bool read) {
  character_ = character;
  read_ = read;
}

// Keeps at most two faces, the current one and one fading out. Going from A to B fades A and shows
// B at once; asking for A again during the fade brings the same sprite back and drops B. Null or
// empty text only fades the current face out.
void NGLStdMessageProcessor::StdMessage::SetFace(const wchar_t *file) {
  if (SameText(faceName_, file)) return;
  MGLSprite *windowSprite = SpriteOf(window);
  NGLSpriteLock hold(windowSprite, __LINE__);
  if (outgoing_ != nullptr) {
    if (SameText(outgoingName_, file)) {
      // The face fading out comes back.
      if (windowSprite != nullptr && face_ != nullptr) windowSprite->DetachChild(face_.get());
      {
        NGLSpriteLock own(outgoing_.get(), __LINE__);
        // The fade has to be removed before transparency is reset, or it would go on hiding the
        // returned face.
        outgoing_->RemoveAllActions();
        outgoing_->SetTransparency(0);
        outgoing_->ChangePriority(facePriority);
      }
      face_ = std::move(outgoing_);
      faceName_ = outgoingName_;
      outgoingName_ = SSystem::SString(L"");
      return;
    }
    // With no current face, the outgoing one may go on fading while the new face appears.
    if (face_ != nullptr) DropOutgoingFace();
  }
  if (face_ != nullptr) {
    auto *fade = new MGLSpriteAction;
    fade->duration = Duration(faceFadeTime);
    fade->SetTransparencyTo(face_.get(), 256);
    face_->AddAction(fade);
    // One above the configured priority sets the fading face apart from its successor, which uses
    // facePriority itself.
    face_->ChangePriority(facePriority + 1);
    // A face still fading from before goes now: one outgoing face at a time.
    if (outgoing_ != nullptr) DropOutgoingFace();
    outgoing_ = std::move(face_);
    outgoingName_ = faceName_;
    faceName_ = SSystem::SString(L"");
  }
  if (file == nullptr || *file == 0) return;
  // The name is kept as given, without the added extension, so the next call with the same text
  // compares equal and does not load again.
  faceName_ = SSystem::SString(file);
  SSystem::SString path = faceName_;
  if (!HasFileExtension(path)) path += L".olb";
  auto sprite = std::make_unique<MGLSprite>();
  sprite->LoadImage(NGLWide(path));
  sprite->SetPosition(faceX, faceY);
  sprite->ChangePriority(facePriority);
  sprite->SetVisible(true);
  face_ = std::move(sprite);
  if (windowSprite != nullptr) windowSprite->AddChild(face_.get());
}

void NGLStdMessageProcessor::StdMessage::ClearFace() { SetFace(nullptr); }

void NGLStdMessageProcessor::StdMessage::SetName(const wchar_t *name) {
  SetElementVisible(namePlate, true);
  if (MGLSprite *text = SpriteOf(nameText)) {
    text->SetText(SSystem::SString(name != nullptr ? name : L""));
    text->SetVisible(true);
  }
}

void NGLStdMessageProcessor::StdMessage::ClearName() {
  if (MGLSprite *text = SpriteOf(nameText)) text->SetVisible(false);
  if (MGLSprite *plate = SpriteOf(namePlate)) plate->SetVisible(false);
}

// Appends to the text already there. A null text adds an empty string but still makes the sprite
// opaque and updates the letter count.
void NGLStdMessageProcessor::StdMessage::AddMessage(const wchar_t *text) {
  MGLSpriteMessage *sprite = MessageOf(messageText);
  if (sprite == nullptr) return;
  NGLSpriteLock hold(sprite, __LINE__);
  // A timed clear may still be fading: it is settled and the old text removed first, or the new
  // text would join the old and fade with it.
  if (clearing_) {
    sprite->FlushAction();
    sprite->ClearMessage();
    clearing_ = false;
  }
  MGLSpriteMessage::LetteringState saved;
  sprite->GetLetteringState(&saved);
  if (character_ != nullptr) {
    MGLSpriteMessage::LetteringState coloured = saved;
    coloured.decoration.rgbaBody = character_->textColor;
    sprite->SetLetteringState(coloured);
  }
  const int64_t before = sprite->GetMessageCharacterCount();
  sprite->AddMessageXML(text != nullptr ? text : L"");
  // A timed clear ends at transparency 256, so new text would stay unseen without this.
  sprite->SetTransparency(0);
  if (character_ != nullptr) {
    // Only the colour goes back: the pen stays where the text ended.
    MGLSpriteMessage::LetteringState after;
    sprite->GetLetteringState(&after);
    after.decoration = saved.decoration;
    sprite->SetLetteringState(after);
  }
  // Measured as the growth of the sprite's own count, so the auto wait depends on this addition
  // alone and not on earlier text.
  lastTextLength_ = sprite->GetMessageCharacterCount() - before;
}

bool NGLStdMessageProcessor::StdMessage::IsMessagePlaying() {
  MGLSpriteMessage *sprite = MessageOf(messageText);
  return sprite != nullptr && sprite->IsMessagePending();
}

int64_t NGLStdMessageProcessor::StdMessage::GetAutoWaitTime() { return ComputeAutoWaitTime(lastTextLength_); }

void NGLStdMessageProcessor::StdMessage::FlushMessage() {
  MGLSpriteMessage *sprite = MessageOf(messageText);
  if (sprite == nullptr) return;
  NGLSpriteLock hold(sprite, __LINE__);
  sprite->FlushMessage();
}

// Refreshes the stored copy while the text sprite can be reached; otherwise the last copy read is
// returned.
SSystem::SString NGLStdMessageProcessor::StdMessage::GetMessageText() {
  if (MGLSpriteMessage *sprite = MessageOf(messageText)) messageText_ = sprite->GetPlainText();
  return messageText_;
}

// A zero time removes the text now. Otherwise only a fade starts here, and the text stays in the
// sprite until IsMessageClearing or AddMessage removes it.
void NGLStdMessageProcessor::StdMessage::ClearMessage(int64_t timeMs) {
  MGLSpriteMessage *sprite = MessageOf(messageText);
  if (sprite == nullptr) return;
  NGLSpriteLock hold(sprite, __LINE__);
  if (timeMs == 0) {
    sprite->ClearMessage();
    clearing_ = false;
    return;
  }
  sprite->FlushAction();
  auto *fade = new MGLSpriteAction;
  fade->duration = Duration(timeMs);
  fade->SetTransparencyTo(sprite, 256);
  sprite->AddAction(fade);
  clearing_ = true;
}

// More than a query: the first call after the fade has ended removes the text, makes the sprite
// opaque again for the next message and resets the flag.
bool NGLStdMessageProcessor::StdMessage::IsMessageClearing() {
  MGLSpriteMessage *sprite = MessageOf(messageText);
  if (sprite == nullptr || !clearing_) return false;
  NGLSpriteLock hold(sprite, __LINE__);
  if (sprite->GetActionCount() != 0) return true;
  sprite->ClearMessage();
  sprite->SetTransparency(0);
  clearing_ = false;
  return false;
}

// Indicators are touched only when the mode changes. A mode matching none of the three hides them
// all.
void NGLStdMessageProcessor::StdMessage::SetWaitMode(int32_t mode) {
  if (mode == waitMode_) return;
  SetElementVisible(skipIndicator, mode == modeSkip);
  SetElementVisible(autoIndicator, mode == modeAuto);
  SetElementVisible(clickWaitIndicator, mode == modeClickWait);
  waitMode_ = mode;
}

bool NGLStdMessageProcessor::StdMessage::IsButtonOn(int32_t button) { return processor_->IsButtonOn(button); }
void NGLStdMessageProcessor::StdMessage::SetButtonOn(int32_t button, bool on) { processor_->SetButtonOn(button, on); }
void NGLStdMessageProcessor::StdMessage::EnableButton(int32_t button, bool enabled) {
  processor_->EnableButton(button, enabled);
}

// Made on first use and kept, so repeated calls return the same selector until ReleaseSelector;
// the pointer stays owned by this window.
NGLMessageProcessor::UISelector *NGLStdMessageProcessor::StdMessage::GetSelector() {
  if (selector_ == nullptr) selector_.reset(processor_->CreateSelector());
  return selector_.get();
}

// A pointer other than the current selector is ignored, so a stale release cannot delete a newer
// menu.
void NGLStdMessageProcessor::StdMessage::ReleaseSelector(UISelector *selector) {
  if (selector != nullptr && selector == selector_.get()) selector_.reset();
}

}  // namespace SellundraGL
