/*
 * Turns input, style and check state into one button status and shows, draws and hit-tests it.
 * Input handlers set the flags for press, focus and drag and then call SetButtonStatus, which
 * works out the real status; UpdateShownImage maps it through the style's mask to the index that
 * drawing, measuring and text hits use. Changes of style, font or text end in RefreshButtonImages,
 * which renders the texts anew. Pushes by pointer, key or timer meet in OnButtonPushed. Methods
 * take the sprite's lock again while they hold it, so it must allow nesting in one thread.
 */
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainButtonSprite() { return new MGLSpriteButton(); }

const MGLClassRegistration kButtonSpriteRegistration(MGLSpriteButton::kClassRecord);

// The button's lock for a scope, taken without time-out.
class ButtonLockScope {
 public:
  ButtonLockScope(MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    sprite_->LockAt(MGLSpriteButton::kButtonLockSource, line, -1);
  }
  ~ButtonLockScope() { sprite_->Unlock(); }
  // A copy's destructor would unlock a second time a lock that was taken once.
  ButtonLockScope(const ButtonLockScope &) = delete;
  ButtonLockScope &operator=(const ButtonLockScope &) = delete;

 private:
  MGLSprite *sprite_;
};

bool ButtonStatusInRange(int32_t status) { return status >= 0 && status < MGLSpriteButton::statusCount; }

// The status must be 0 to 7, since a shift by a negative count is undefined. Mask 0x47 has bits 0,
// 1, 2 and 6, so status 6 gives true and status 3 false.
bool ButtonMaskHas(uint32_t mask, int32_t status) { return (mask & (1u << status)) != 0; }

// Width and height of an image entry: its clip, else its image (0 when unknown).
void ButtonEntrySize(const MGLSpriteButton::ImageEntry &entry, int32_t *width, int32_t *height) {
  *width = entry.Width();
  *height = entry.Height();
}

// The first rectangle replaces the total instead of being joined with it, so the placeholder a
// caller starts with does not stretch the result towards 0, 0.
void ButtonJoinRect(MGLSpriteRect *total, bool *any, const MGLSpriteRect &rect) {
  if (!*any) {
    *total = rect;
    *any = true;
    return;
  }
  if (rect.left < total->left) total->left = rect.left;
  if (rect.top < total->top) total->top = rect.top;
  if (rect.right > total->right) total->right = rect.right;
  if (rect.bottom > total->bottom) total->bottom = rect.bottom;
}

}  // namespace

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSpriteButtonListener, "MovenaGL::MGLSpriteButtonListener", SSystem::SObject)

bool MGLSpriteButtonListener::OnButtonPushed(MGLSpriteButton *, bool) { return false; }
int32_t MGLSpriteButtonListener::OnChangedButtonStatus(MGLSpriteButton *) { return 0; }
void MGLSpriteButtonListener::OnBeginDrag(MGLSpriteButton *, double, double) {}

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteButton, "MovenaGL::MGLSpriteButton", CreatePlainButtonSprite, MGLSprite)

MGLSpriteButton::MGLSpriteButton() {
  uiFlags_ |= uiFocusable;
  PointFaceNames();
}

// The press, focus and repeat state keep their defaults. Status, shown index and style are copied
// together, so UpdateShownImage at the end finds the index unchanged and attaches no new animator.
MGLSpriteButton::MGLSpriteButton(const MGLSpriteButton &source) : MGLSprite(source) {
  MGLSpriteButton &from = const_cast<MGLSpriteButton &>(source);
  mask_ = from.mask_;
  focusSound_ = from.focusSound_;
  pushSound_ = from.pushSound_;
  for (int32_t k = 0; k < statusCount; ++k) {
    statusImages_[k] = from.statusImages_[k];
    faceNames_[k] = from.faceNames_[k];
    prohibitions_[k] = from.prohibitions_[k];
    ownProhibition_[k] = from.ownProhibition_[k];
    gradations_[k] = from.gradations_[k];
  }
  status_ = from.status_;
  shown_ = from.shown_;
  style_ = from.style_;
  // The copied style still points into the source's strings and colour arrays. These two calls
  // turn the pointers to this button's own copies, which must be filled before; otherwise they
  // would dangle once the source is gone.
  PointFaceNames();
  PointStyleTexts();
  width_ = from.width_;
  height_ = from.height_;
  text_ = from.text_;
  checked_ = from.checked_;
  pushRepeat_ = from.pushRepeat_;
  repeatBefore_ = from.repeatBefore_;
  repeatInterval_ = from.repeatInterval_;
  rightClick_ = from.rightClick_;
  statusCommand_ = from.statusCommand_;
  rightClickParam_ = from.rightClickParam_;
  statusParam_ = from.statusParam_;
  dragEnabled_ = from.dragEnabled_;
  dragging_ = from.dragging_;
  dragThreshold_ = from.dragThreshold_;
  RefreshButtonImages();
}

MGLSpriteButton::~MGLSpriteButton() { ReleaseTextImages(); }

MGLObject *MGLSpriteButton::Duplicate() { return new MGLSpriteButton(*this); }

const wchar_t *MGLSpriteButton::GetElementName() { return L"ButtonSprite"; }

// Must run again after each change to faceNames_, as the style keeps plain pointers into those
// strings.
void MGLSpriteButton::PointFaceNames() {
  for (int32_t k = 0; k < statusCount; ++k) style_.textStyle[k].font.strFace = faceNames_[k].GetWideCharArray();
}

// Expects style_ to have just been assigned from a caller, with its pointers still leading to the
// caller's memory. It copies what they point at and then redirects them.
void MGLSpriteButton::KeepStyleTexts() {
  for (int32_t k = 0; k < statusCount; ++k) {
    const TextStyle &text = style_.textStyle[k];
    const wchar_t *prohibition = text.context.strProhibition;
    // Compares addresses, not texts: a pointer to the shared default stays as it is and needs no
    // copy.
    ownProhibition_[k] = prohibition != nullptr && prohibition != kDefaultLineStartProhibition;
    prohibitions_[k] = ownProhibition_[k] ? std::wstring(prohibition) : std::wstring();
    // At most 16 colours are kept: a count of 20 becomes 16, and a null array gives 0 whatever its
    // count says. The stored count is set to match, so it does not run past the copy.
    const uint32_t colours = text.decoration.gradationColors != nullptr ? std::min(text.decoration.gradationCount, 16u) : 0;
    gradations_[k].assign(text.decoration.gradationColors, text.decoration.gradationColors + colours);
    style_.textStyle[k].decoration.gradationCount = colours;
  }
  PointStyleTexts();
}

// Must run again whenever prohibitions_ or gradations_ were assigned, since that can move their
// storage. A status without a text of its own keeps the pointer it has, null or the shared
// default.
void MGLSpriteButton::PointStyleTexts() {
  for (int32_t k = 0; k < statusCount; ++k) {
    TextStyle &text = style_.textStyle[k];
    if (ownProhibition_[k]) text.context.strProhibition = prohibitions_[k].c_str();
    text.decoration.gradationColors = gradations_[k].empty() ? nullptr : gradations_[k].data();
  }
}

// Pointers are set to null so that a second call, or a draw before the next rendering, meets no
// deleted image. The offsets stay, as drawing, measuring and hit testing read them only beside an
// image that is there.
void MGLSpriteButton::ReleaseTextImages() {
  for (int32_t k = 0; k < statusCount; ++k) {
    delete textImages_[k];
    textImages_[k] = nullptr;
    letterLists_[k].clear();
    vertical_[k] = false;
  }
}

// With mask 0x47, status 5 finds neither 5 nor 4 in the mask, goes on to 3 and then to 2, which is
// there, so 2 is shown. With mask 0x01, status 7 goes through 2 and 1 to 0.
int32_t MGLSpriteButton::SelectStatusImage(uint32_t mask, int32_t status) {
  if (!ButtonStatusInRange(status)) return statusNormal;
  // Every chain reaches a status in the mask or 0 within a few steps; the bound only
  // guards against a table mistake.
  for (int32_t step = 0; step < 16; ++step) {
    if (status == statusNormal || ButtonMaskHas(mask, status)) return status;
    switch (status) {
      // Focus and pushed name each other, so focus moves to pushed only when the mask has it;
      // otherwise the two would go round in a circle. The two active statuses below use the same
      // check.
      case statusFocus: status = ButtonMaskHas(mask, statusPushed) ? statusPushed : statusNormal; break;
      case statusPushed: status = statusFocus; break;
      case statusPushedFocus: status = statusPushed; break;
      case statusActive: status = ButtonMaskHas(mask, statusPushedActive) ? statusPushedActive : statusPushedFocus; break;
      case statusPushedActive: status = ButtonMaskHas(mask, statusActive) ? statusActive : statusPushedFocus; break;
      case statusDisabled: status = statusNormal; break;
      default: status = ButtonMaskHas(mask, statusDisabled) ? statusDisabled : statusPushed; break;
    }
  }
  return statusNormal;
}

// Sounds, listener and style.

void MGLSpriteButton::AttachSoundEffect(MGLAudioPlayerInterface *focusSound, MGLAudioPlayerInterface *pushSound) {
  focusSound_ = focusSound;
  pushSound_ = pushSound;
}

void MGLSpriteButton::AttachButtonListener(MGLSpriteButtonListener *listener) {
  ButtonLockScope hold(this, __LINE__);
  listener_ = listener;
}

void MGLSpriteButton::AttachOwnedButtonListener(MGLSpriteButtonListener *listener) {
  ButtonLockScope hold(this, __LINE__);
  // Null only lets go of the present listener; no holder is made around nothing.
  if (listener == nullptr) {
    listener_ = nullptr;
    return;
  }
  listener_.Attach(new SSystem::SSmartObject(listener));
}

// The inner block gives up this method's lock before the texts are rendered. A caller that already
// holds the lock, as CreateSimpleButton does, keeps it through the rendering.
void MGLSpriteButton::SetButtonStyle(const ButtonStyle &style) {
  {
    ButtonLockScope hold(this, __LINE__);
    style_ = style;
    KeepStyleTexts();
    if (MGLImageObject *maskImage = style_.imgMask.image.Get()) {
      // The new reference belongs to the caller, so the holder made around it takes over that
      // ownership for mask_.
      MGLImageObject *reference = maskImage->NewReference(style_.imgMask.clip, -1, 0);
      if (reference != nullptr) mask_.Attach(new SSystem::SSmartObject(reference));
    }
    for (int32_t k = 0; k < statusCount; ++k) {
      if (ButtonMaskHas(style_.maskStatus, k)) {
        statusImages_[k] = style_.imgButton[k].image.Get();
        const wchar_t *face = style.textStyle[k].font.strFace;
        // The new string is made before the old one is replaced. This matters for a style that
        // came from GetButtonStyle, whose face pointers lead into faceNames_ itself.
        faceNames_[k] = face != nullptr ? SSystem::SString(face) : SSystem::SString();
      } else {
        statusImages_[k] = nullptr;
        faceNames_[k] = SSystem::SString();
      }
    }
    PointFaceNames();
    // Forces UpdateShownImage to attach an image even if the index comes out the same, since the
    // picture behind that index may be a new one.
    shown_ = -1;
  }
  RefreshButtonImages();
}

// The copy's pointers to face names, prohibited texts and colours still lead into this button, so
// they hold only until its style or font changes or the button ends.
MGLSpriteButton::ButtonStyle MGLSpriteButton::GetButtonStyle() {
  ButtonLockScope hold(this, __LINE__);
  return style_;
}

void MGLSpriteButton::CreateSimpleButton(MGLImageObject *const *images, bool flagHitRect, MGLImageObject *maskImage,
                                         int32_t width, int32_t height, const TextStyle &textStyle,
                                         const int32_t *textColors, const uint32_t *backColors, uint32_t maskStatus,
                                         int32_t typeButton) {
  ButtonStyle style;
  style.typeButton = typeButton;
  style.flagHitRect = flagHitRect;
  style.maskStatus = maskStatus;
  style.imgMask.image = maskImage;
  for (int32_t k = 0; k < statusCount; ++k) {
    if (!ButtonMaskHas(maskStatus, k)) continue;
    if (images != nullptr) style.imgButton[k].image = images[k];
    style.textStyle[k] = textStyle;
    if (textColors != nullptr) style.textStyle[k].decoration.rgbaBody = static_cast<uint32_t>(textColors[k]);
    if (backColors != nullptr) style.rgbaBackColor[k] = backColors[k];
  }
  // One lock over both calls keeps other threads from seeing the new size with the old style. The
  // size goes first because the rendering started by SetButtonStyle derives open text boxes from
  // it.
  ButtonLockScope hold(this, __LINE__);
  SetButtonSize(width, height);
  SetButtonStyle(style);
}

// Posts an update with the old size and again with the new one, so that a shrinking button also
// gets the area it leaves redrawn. Texts are not rendered here: a box that follows the face size
// takes the new size at the next RefreshButtonImages.
void MGLSpriteButton::SetButtonSize(int32_t width, int32_t height) {
  ButtonLockScope hold(this, __LINE__);
  if (visible_) PostUpdateToParent();
  width_ = width;
  height_ = height;
  if (visible_) PostUpdateToParent();
}

void MGLSpriteButton::SetButtonRepeat(bool repeat, int32_t msecBefore, int32_t msecInterval) {
  pushRepeat_ = repeat;
  repeatBefore_ = msecBefore;
  repeatInterval_ = msecInterval;
}

void MGLSpriteButton::SetRightClickNotify(bool notify, int64_t param) {
  rightClick_ = notify;
  rightClickParam_ = param;
}

void MGLSpriteButton::SetStatusNotification(bool notify, int64_t param) {
  statusCommand_ = notify;
  statusParam_ = param;
}

void MGLSpriteButton::EnableDrag(bool enable, int32_t threshold) {
  dragEnabled_ = enable;
  dragThreshold_ = threshold;
}

MGLImageObject *MGLSpriteButton::GetStatusImage(int32_t status) const {
  return ButtonStatusInRange(status) ? statusImages_[status].Get() : nullptr;
}

MGLImage *MGLSpriteButton::GetTextImage(int32_t status) const {
  return ButtonStatusInRange(status) ? textImages_[status] : nullptr;
}

const int32_t *MGLSpriteButton::GetTextOffset(int32_t status) const {
  return ButtonStatusInRange(status) ? textOffsets_[status] : nullptr;
}

const std::vector<MGLLetterBox> *MGLSpriteButton::GetLetterList(int32_t status) const {
  return ButtonStatusInRange(status) ? &letterLists_[status] : nullptr;
}

bool MGLSpriteButton::IsTextVertical(int32_t status) const { return ButtonStatusInRange(status) && vertical_[status]; }

MGLImageObject *MGLSpriteButton::NewButtonImageReference(int32_t status) {
  if (!ButtonStatusInRange(status)) return nullptr;
  ButtonLockScope hold(this, __LINE__);
  const ImageEntry &entry = style_.imgButton[SelectStatusImage(style_.maskStatus, status)];
  MGLImageObject *image = entry.image.Get();
  return image != nullptr ? image->NewReference(entry.clip, -1, 0) : nullptr;
}

// Statuses.

void MGLSpriteButton::SetButtonStatus(int32_t status) {
  if (!ButtonStatusInRange(status)) return;
  int32_t next = 0;
  if (!IsEnabled()) {
    next = checked_ ? statusPushDisabled : statusDisabled;
  } else {
    // SetEnable passes the old status back in, which may be a disabled one. On an enabled button
    // it is first turned into its plain form, or the button would stay in a disabled status.
    int32_t t = status == statusPushDisabled ? statusPushed : status == statusDisabled ? statusNormal : status;
    if (focused_ && (uiFlags_ & uiKeyFocused) != 0) {
      if (t == statusNormal) t = statusFocus;
      else if (t == statusPushed) t = statusPushedFocus;
    }
    // The check state overrules the request in both directions. CheckButton relies on this: it
    // passes the old status back in, and after unchecking, pushed falls back to normal and pushed
    // focus to focus.
    if (checked_) {
      if (t == statusNormal) t = statusPushed;
      else if (t == statusFocus) t = statusPushedFocus;
      else if (t == statusActive) t = statusPushedActive;
    } else {
      if (t == statusPushed) t = statusNormal;
      else if (t == statusPushedFocus) t = statusFocus;
      else if (t == statusPushedActive) t = statusActive;
    }
    if (active_) {
      next = (t == statusPushed || t == statusPushedFocus) ? statusPushedActive : statusActive;
    } else {
      next = t;
    }
  }
  // Listener and parent hear of real changes only. It also ends the recursion when a handler asks
  // for a status that comes out the same.
  if (next == status_) return;
  status_ = next;
  // Status and image are both up to date before the listener is called, so a handler that reads
  // them gets the new values.
  UpdateShownImage();
  ButtonLockScope hold(this, __LINE__);
  // A handler that lets go of the listener or sets another ends it after its call.
  const SSystem::SSmartReference<MGLSpriteButtonListener> kept(listener_);
  if (MGLSpriteButtonListener *listener = kept.Get()) listener->OnChangedButtonStatus(this);
  if (statusCommand_) SendCommandToParent(statusParam_, status_, true);
}

void MGLSpriteButton::UpdateShownImage() {
  ButtonLockScope hold(this, __LINE__);
  const int32_t index = SelectStatusImage(style_.maskStatus, status_);
  // Different statuses can share an image: with mask 0x47, going from 2 to 3 shows index 2 both
  // times, so nothing is attached or redrawn.
  if (index == shown_) return;
  shown_ = index;
  auto *animator = new MGLSpriteAnimator();
  animator->AttachImage(style_.imgButton[index].image.Get(), style_.imgButton[index].clip);
  AttachImage(animator->GetImage(), animator->GetLeftImage());
  SetImager(animator);
  if (visible_) PostUpdateToParent();
}

void MGLSpriteButton::SendCommandToParent(int64_t param, int64_t code, bool overwritable) {
  if (id_.IsEmpty()) return;
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return;
  // A local copy keeps the id's text alive for the whole call, even if the parent's handler
  // changes this button's id.
  SSystem::SString id = id_;
  parent->OnCommand(id.GetWideCharArray(), param, code, commandNormal, overwritable);
}

void MGLSpriteButton::PlaySound(MGLAudioPlayerInterface *player) {
  if (player != nullptr) player->Play(0);
}

// Text.

SSystem::SString MGLSpriteButton::GetText() {
  ButtonLockScope hold(this, __LINE__);
  return text_;
}

void MGLSpriteButton::SetText(const SSystem::SString &text) {
  {
    ButtonLockScope hold(this, __LINE__);
    text_ = text;
  }
  RefreshButtonImages();
}

// A size of 0 keeps each status's own size, while a null font name clears the face names. All
// eight statuses are changed, also those outside the mask.
void MGLSpriteButton::SetTextFont(const wchar_t *fontName, int32_t size) {
  {
    ButtonLockScope hold(this, __LINE__);
    for (int32_t k = 0; k < statusCount; ++k) {
      faceNames_[k] = fontName != nullptr ? SSystem::SString(fontName) : SSystem::SString();
      if (size != 0) style_.textStyle[k].font.nSize = static_cast<uint32_t>(size);
    }
    PointFaceNames();
  }
  RefreshButtonImages();
}

void MGLSpriteButton::RefreshButtonImages() {
  SSystem::SString text;
  ButtonStyle style;
  int32_t faceWidth = 0, faceHeight = 0;
  {
    ButtonLockScope hold(this, __LINE__);
    if (visible_) PostUpdateToParent();
    // The old images go first, so an empty text, or a status whose rendering fails, is left with
    // no text image rather than an outdated one.
    ReleaseTextImages();
    text = text_;
    style = style_;
    faceWidth = width_;
    faceHeight = height_;
  }
  if (!text.IsEmpty()) {
    const wchar_t *wide = text.GetWideCharArray();
    for (int32_t k = 0; k < statusCount; ++k) {
      if (!ButtonMaskHas(style.maskStatus, k)) continue;
      TextStyle textStyle = style.textStyle[k];
      MGLLetteringRect &box = textStyle.context.rectWritable;
      // A right or bottom edge before its opposite edge marks an open side, filled in from the
      // face size.
      if (box.right < box.left || box.bottom < box.top) {
        int32_t w = faceWidth, h = faceHeight;
        // If either side is 0, both are taken from this status's own image entry: a button of 100
        // by 0 does not keep its 100.
        if (w == 0 || h == 0) ButtonEntrySize(style.imgButton[k], &w, &h);
        // Edges are inclusive. With a width of 120, left 10 gives right 119; left 130 lies outside
        // the face, so right becomes 4225, a box 4096 wide.
        if (box.right < box.left) box.right = box.left < w ? w - 1 : box.left + 4095;
        if (box.bottom < box.top) box.bottom = box.top < h ? h - 1 : box.top + 4095;
      }
      int32_t offset[2] = {0, 0};
      std::vector<MGLLetterBox> letters;
      MGLImage *image = MGLSpriteTextStyle::CreateTextImage(offset, textStyle, wide, &letters);
      if (image == nullptr) continue;
      // The lock is taken only to store the result, not for the rendering. Another refresh may
      // have stored an image in the meantime, hence the delete before the assignment.
      ButtonLockScope hold(this, __LINE__);
      delete textImages_[k];
      textImages_[k] = image;
      textOffsets_[k][0] = offset[0];
      textOffsets_[k][1] = offset[1];
      letterLists_[k] = std::move(letters);
      vertical_[k] = (textStyle.context.flagVertical & 1) != 0;
    }
  }
  UpdateShownImage();
}

// Enabled state and check state.

// The change reaches the status listener (a script's), which may let go of the button: it is
// held for the change, as for a check.
void MGLSpriteButton::SetEnable(bool enable) {
  MGLObjectHold self(this);
  MGLSprite::SetEnable(enable);
  SetButtonStatus(status_);
}

bool MGLSpriteButton::IsButtonChecked() { return checked_; }

bool MGLSpriteButton::IsButtonActive() { return active_; }

void MGLSpriteButton::CheckButton(bool check) {
  MGLObjectHold self(this);
  ButtonLockScope hold(this, __LINE__);
  checked_ = check;
  SetButtonStatus(status_);
  // Unchecking stops here, as does a button that is not a radio button. Clearing the other buttons
  // of a group therefore does not start a search of its own in each of them.
  if (!check || style_.typeButton != typeRadio) return;
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr || parent->GetChildCount() == 0) return;
  const uint32_t count = parent->GetChildCount();
  uint32_t index = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (parent->GetChildAt(i) == this) {
      index = i;
      break;
    }
  }
  if (index == count) return;
  // A group runs from a child without uiGroupContinued up to the next such child; an empty slot
  // counts as continued and does not split it. If children 1, 2, 4 and 5 of six are continued and
  // child 4 is checked, start is 3 and end is 6, so children 3 and 5 are cleared.
  auto continues = [parent](uint32_t i) {
    MGLSprite *child = parent->GetChildAt(i);
    return child == nullptr || (child->GetUIFlags() & uiGroupContinued) != 0;
  };
  // The search stops before index 0, so the first child starts a group whatever its flag says.
  uint32_t start = 0;
  for (uint32_t j = index; j >= 1; --j) {
    if (!continues(j)) {
      start = j;
      break;
    }
  }
  uint32_t end = count;
  for (uint32_t k = index + 1; k < count; ++k) {
    if (!continues(k)) {
      end = k;
      break;
    }
  }
  // A button's status listener (a script's) may take buttons out of the group or put some in:
  // the group is the buttons there were at the start, each let go of when it ends, and held
  // while it is cleared.
  std::vector<SpriteRef> group;
  for (uint32_t i = start; i < end; ++i) {
    MGLSprite *child = parent->GetChildAt(i);
    if (child != nullptr && child != this) group.emplace_back(child);
  }
  for (SpriteRef &member : group) {
    MGLSprite *child = member.Get();
    // Looked at anew for each member, because clearing the one before may have ended this one or
    // moved it to another parent.
    if (child == nullptr || child->GetParent() != parent) continue;
    SpriteLists::CallChild(child, [](MGLSprite *held) { held->CheckButton(false); });
  }
}

// The push.

void MGLSpriteButton::OnButtonPushed(bool repeat) {
  ButtonLockScope hold(this, __LINE__);
  PlaySound(pushSound_.Get());
  // The check state changes before the listener is called, so a handler already reads the new one.
  // A push on a radio button only ever checks it, while a check box toggles.
  if (style_.typeButton == typeRadio) {
    CheckButton(true);
  } else if (style_.typeButton == typeCheck) {
    CheckButton(!checked_);
  }
  const SSystem::SSmartReference<MGLSpriteButtonListener> kept(listener_);
  if (MGLSpriteButtonListener *listener = kept.Get()) {
    if (listener->OnButtonPushed(this, repeat)) return;
  }
  SendCommandToParent(0, 0, false);
}

void MGLSpriteButton::OnTimer(uint32_t elapsed) {
  MGLSprite::OnTimer(elapsed);
  // Repeats need a pointer press: a key press sets the timer to -1, and a drag or a leaving
  // pointer clears active_.
  if (repeatTimer_ == -1 || !pushRepeat_ || !active_) return;
  repeatTimer_ = static_cast<int32_t>(static_cast<uint32_t>(repeatTimer_) + elapsed);
  const int32_t threshold = repeatCount_ == 0 ? repeatBefore_ : repeatInterval_;
  if (static_cast<uint32_t>(repeatTimer_) >= static_cast<uint32_t>(threshold)) {
    // The surplus is carried over to keep the rate. With 500 before and 100 between, a count of
    // 540 pushes and leaves 40, so the next push comes after 60 more. One call pushes at most
    // once, however long the elapsed time.
    repeatTimer_ = static_cast<int32_t>(static_cast<uint32_t>(repeatTimer_) - static_cast<uint32_t>(threshold));
    ++repeatCount_;
    OnButtonPushed(true);
  }
}

// Pointer input.

bool MGLSpriteButton::OnMouseMove(double x, double y, uint64_t flags) {
  if (IsEnabled()) {
    // Must read status_ before SetButtonStatus below changes it. That makes the sound play as the
    // pointer enters and not on each further move.
    if (status_ == statusNormal || status_ == statusPushed) PlaySound(focusSound_.Get());
    if (dragEnabled_ && active_ && !dragging_) {
      const double dx = x - pressX_, dy = y - pressY_;
      // With a threshold of 8, a press at 10, 10 starts a drag at 16, 16 (distance about 8.49) but
      // not at 15, 15 (about 7.07).
      if (std::sqrt(dx * dx + dy * dy) >= static_cast<double>(dragThreshold_)) {
        dragging_ = true;
        // Ends the press, so the later release pushes nothing and the repeats stop.
        active_ = false;
        const SSystem::SSmartReference<MGLSpriteButtonListener> kept(listener_);
        if (MGLSpriteButtonListener *listener = kept.Get()) listener->OnBeginDrag(this, pressX_, pressY_);
      }
    }
    // The low 16 bits are kept from the last move or press. A leave or release with other low bits
    // does not change the button's state.
    lastFlags_ = static_cast<uint32_t>(flags & 0xFFFF);
    SetButtonStatus(statusFocus);
  }
  return MGLSprite::OnMouseMove(x, y, flags);
}

void MGLSpriteButton::OnMouseLeave(uint64_t flags) {
  if (static_cast<uint32_t>(flags & 0xFFFF) == lastFlags_) {
    active_ = false;
    focused_ = false;
    dragging_ = false;
    SetButtonStatus(statusNormal);
  }
  MGLSprite::OnMouseLeave(flags);
}

bool MGLSpriteButton::OnLButtonDown(double x, double y, uint64_t flags) {
  MGLSprite::OnLButtonDown(x, y, flags);
  if (!IsEnabled()) return false;
  // Set before SetButtonStatus, which then turns the focus request into active, or active and
  // pushed. With the flag set later the press would not show.
  active_ = true;
  lastFlags_ = static_cast<uint32_t>(flags & 0xFFFF);
  repeatCount_ = 0;
  repeatTimer_ = 0;
  SetButtonStatus(statusFocus);
  pressX_ = x;
  pressY_ = y;
  return true;
}

bool MGLSpriteButton::OnLButtonUp(double, double, uint64_t flags) {
  if (static_cast<uint32_t>(flags & 0xFFFF) != lastFlags_) return true;
  dragging_ = false;
  if (active_) {
    // Cleared before the push, so a handler finds the press over. The status request after the
    // push picks up a check state that the push has changed.
    active_ = false;
    OnButtonPushed(false);
    SetButtonStatus(statusFocus);
  }
  return true;
}

bool MGLSpriteButton::OnRButtonDown(double, double, uint64_t) {
  // Tests the same conditions as SendCommandToParent, so that false is returned when no command
  // could go out.
  if (!rightClick_ || id_.IsEmpty() || parent_.Get() == nullptr) return false;
  SendCommandToParent(rightClickParam_, 0, false);
  return true;
}

bool MGLSpriteButton::OnRButtonUp(double, double, uint64_t) { return false; }

// Keys and focus.

bool MGLSpriteButton::OnKeyDown(uint32_t key, uint64_t flags) {
  if (key != 0x20 && key != 0x0D) return MGLSprite::OnKeyDown(key, flags);
  active_ = true;
  focused_ = true;
  repeatCount_ = 0;
  // Turns repeating off for key presses: OnTimer skips -1, and a held key pushes once, on its
  // release.
  repeatTimer_ = -1;
  SetButtonStatus(statusFocus);
  return true;
}

bool MGLSpriteButton::OnKeyUp(uint32_t key, uint64_t flags) {
  if (key != 0x20 && key != 0x0D) return MGLSprite::OnKeyUp(key, flags);
  if (active_) {
    active_ = false;
    OnButtonPushed(false);
    SetButtonStatus(statusFocus);
  }
  return true;
}

void MGLSpriteButton::OnSetFocus() {
  focused_ = true;
  SetButtonStatus(statusFocus);
}

void MGLSpriteButton::OnKillFocus() {
  MGLSprite::OnKillFocus();
  focused_ = false;
  // During a press the status is left alone; the release or the leaving pointer sets it.
  if (IsButtonActive()) return;
  SetButtonStatus(statusNormal);
}

// Drawing, measuring and hit testing.

void MGLSpriteButton::DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                      MGLImageObject *image) {
  // Read once, so that back colour and text belong to the same status.
  const int32_t n = shown_;
  // With an affine the position goes into the matrix and drawing starts at 0, 0; without one the
  // position itself is the origin. It may change the context's transformation, so call it between
  // PushTransformation and PopTransformation.
  auto place = [&](int32_t *originX, int32_t *originY) {
    if (param.pAffine != nullptr) {
      MGLAffine affine = *param.pAffine;
      affine.a13 += static_cast<float>(param.ptPaintX);
      affine.a23 += static_cast<float>(param.ptPaintY);
      context->AppendTransformation(affine, static_cast<uint32_t>(param.nTransparency));
      *originX = 0;
      *originY = 0;
    } else {
      *originX = param.ptPaintX;
      *originY = param.ptPaintY;
    }
  };
  // A back colour of 0 means no fill. The order of fill, image and text puts the text on top.
  if (ButtonStatusInRange(n) && width_ != 0 && height_ != 0 && style_.rgbaBackColor[n] != 0) {
    int32_t x = 0, y = 0;
    context->PushTransformation();
    place(&x, &y);
    context->FillRectangle(x, y, width_, height_, style_.rgbaBackColor[n], 0, 0.0);
    context->PopTransformation();
  }
  if (image != nullptr) context->DrawImage(&param, image, nullptr);
  if (ButtonStatusInRange(n) && textImages_[n] != nullptr) {
    int32_t x = 0, y = 0;
    context->PushTransformation();
    place(&x, &y);
    MGLPaintParam textParam{};
    textParam.ptPaintX = x + textOffsets_[n][0];
    textParam.ptPaintY = y + textOffsets_[n][1];
    context->DrawImage(&textParam, textImages_[n], nullptr);
    context->PopTransformation();
  }
}

bool MGLSpriteButton::GetRectangle(MGLSpriteRect *rect) {
  MGLSpriteRect total{0, 0, -1, -1};
  bool any = MGLSprite::GetRectangle(&total);
  const int32_t n = shown_;
  if (ButtonStatusInRange(n) && textImages_[n] != nullptr) {
    MGLImageBufferInfo info{};
    if (textImages_[n]->GetImageInfo(&info) == 0) {
      // Right and bottom are inclusive: an offset of 10 and a width of 30 give 10 to 39.
      MGLSpriteRect local{textOffsets_[n][0], textOffsets_[n][1],
                          textOffsets_[n][0] + static_cast<int32_t>(info.width) - 1,
                          textOffsets_[n][1] + static_cast<int32_t>(info.height) - 1};
      if (LocalToGlobalRect(&local)) ButtonJoinRect(&total, &any, local);
    }
  }
  if (width_ != 0 && height_ != 0) {
    MGLSpriteRect local{0, 0, width_ - 1, height_ - 1};
    if (LocalToGlobalRect(&local)) ButtonJoinRect(&total, &any, local);
  }
  // The caller's rectangle is written only when something was found; rect may be null to ask just
  // for that.
  if (any && rect != nullptr) *rect = total;
  return any;
}

// Does not look at width_ and height_; callers try those first. The first entry in status order
// with both sides non-zero wins.
bool MGLSpriteButton::GetButtonFaceSize(int32_t *width, int32_t *height) {
  for (int32_t k = 0; k < statusCount; ++k) {
    ButtonEntrySize(style_.imgButton[k], width, height);
    if (*width != 0 && *height != 0) return true;
  }
  *width = 0;
  *height = 0;
  return false;
}

bool MGLSpriteButton::IsHitSprite(double x, double y) {
  auto inside = [x, y](int32_t w, int32_t h) {
    // Half open: a width of 100 takes 99.9 but not 100, and a side of 0 takes nothing.
    return w != 0 && h != 0 && x >= 0 && x < w && y >= 0 && y < h;
  };
  MGLImageObject *maskImage = mask_.Get();
  // Without flagHitRect the pixels decide, those of the mask if there is one, else those of the
  // current image.
  if (!style_.flagHitRect) {
    if (maskImage != nullptr) {
      if (IsImagePixelHit(x, y, maskImage, true)) return true;
    } else if (MGLImageObject *own = GetImage()) {
      if (IsImagePixelHit(x, y, own, false)) return true;
    }
    // With neither mask nor normal image there are no pixels of a normal face to test, so its
    // whole rectangle counts.
    if (maskImage == nullptr && style_.imgButton[statusNormal].image.Get() == nullptr) {
      int32_t w = width_, h = height_;
      if (w == 0 || h == 0) GetButtonFaceSize(&w, &h);
      if (inside(w, h)) return true;
    }
  } else {
    int32_t w = width_, h = height_;
    if (w == 0 || h == 0) {
      // The size is looked for in order: the button's own, the mask's, the current image's, then
      // the first usable status entry.
      MGLImageObject *sized = maskImage != nullptr ? maskImage : GetImage();
      MGLImageBufferInfo info{};
      if (sized != nullptr && sized->GetImageInfo(&info) == 0) {
        w = static_cast<int32_t>(info.width);
        h = static_cast<int32_t>(info.height);
      } else {
        w = h = 0;
      }
    }
    if (w == 0 || h == 0) GetButtonFaceSize(&w, &h);
    if (inside(w, h)) return true;
  }
  // In both modes the shown text adds its whole rectangle, gaps between letters included, even
  // where it reaches past the face.
  const int32_t n = shown_;
  if (ButtonStatusInRange(n) && textImages_[n] != nullptr) {
    MGLImageBufferInfo info{};
    if (textImages_[n]->GetImageInfo(&info) == 0) {
      const double left = textOffsets_[n][0], top = textOffsets_[n][1];
      if (x >= left && y >= top && x < left + info.width && y < top + info.height) return true;
    }
  }
  return false;
}

}  // namespace MovenaGL
