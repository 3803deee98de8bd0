// Input: hit testing, mouse and key dispatch down the tree, the per-pointer hover list,
// mouse capture, the key focus with Tab and arrow navigation, and composition events.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kInputKeyTab = 9;
constexpr uint32_t kInputKeyLeft = 0x25;
constexpr uint32_t kInputKeyUp = 0x26;
constexpr uint32_t kInputKeyRight = 0x27;
constexpr uint32_t kInputKeyDown = 0x28;

bool InputSkipsListener(uint64_t flags) { return (flags & MGLSprite::kMouseNoListener) != 0; }

uint32_t InputButtonOf(uint64_t flags) { return static_cast<uint32_t>((flags >> 16) & 0xFF); }

// A converted coordinate as a 32-bit place: a point the child put far out (or a zoom that took it
// there) stops at the edge of the range.
int32_t CoordinateOf(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

// Listeners.

void MGLSprite::AttachMouseListener(MGLSpriteMouseListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (GetMouseListener() == listener) return;
  // An owned one replaced ends with the last copy of its holder's reference.
  mouseListener_.Attach(listener);
}

void MGLSprite::AttachKeyListener(MGLSpriteKeyListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (GetKeyListener() == listener) return;
  keyListener_.Attach(listener);
}

// Owned through a holder: the listener ends when the sprite and every call in flight on it
// have let go of the holder.
void MGLSprite::AttachMouseListenerObject(MGLSpriteMouseListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (listener == nullptr || GetMouseListener() == listener) {
    AttachMouseListener(listener);
    return;
  }
  mouseListener_.Attach(new SSystem::SSmartObject(listener));
}

void MGLSprite::AttachKeyListenerObject(MGLSpriteKeyListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (listener == nullptr || GetKeyListener() == listener) {
    AttachKeyListener(listener);
    return;
  }
  keyListener_.Attach(new SSystem::SSmartObject(listener));
}

void MGLSprite::DetachMouseListener(MGLSpriteMouseListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (GetMouseListener() != listener) return;
  mouseListener_.Detach();
}

void MGLSprite::DetachKeyListener(MGLSpriteKeyListener *listener) {
  SpriteLists::LockScope hold(this, __LINE__);
  if (GetKeyListener() != listener) return;
  keyListener_.Detach();
}

MGLSpriteMouseListener *MGLSprite::GetMouseListener() const { return mouseListener_.Get(); }

MGLSpriteKeyListener *MGLSprite::GetKeyListener() const { return keyListener_.Get(); }

MGLSprite *MGLSprite::GetHoverChild(uint32_t pointer) const {
  return pointer < hover_.count ? SpriteLists::EntryObject(hover_.items[pointer]) : nullptr;
}

// Hit testing.

MGLSprite *MGLSprite::GetHitSpriteAt(double point[2]) {
  // A scripted hit test may take children out or put some in: the walk moves with the list, so
  // no child is skipped or tested twice.
  SpriteLists::ForwardWalk<SpriteRef> walk(children_);
  SpriteRef *entry = nullptr;
  while (walk.Next(&entry)) {
    MGLSprite *child = SpriteLists::EntryObject(entry);
    if (child == nullptr || !child->visible_ || static_cast<uint32_t>(child->param_.nTransparency) >= 256 ||
        (child->uiFlags_ & uiHitTransparent) != 0) {
      continue;
    }
    double local[2] = {point[0], point[1]};
    child->GlobalToLocal(local);
    SpriteRef alive(child);
    const bool hit =
        SpriteLists::CallChild(child, [&local](MGLSprite *held) { return held->IsHitSprite(local[0], local[1]); });
    // A child its own hit test let go of, or took out of this sprite, is no target.
    if (alive.Get() != child || walk.CurrentIndex() < 0) continue;
    if (hit) {
      point[0] = local[0];
      point[1] = local[1];
      return child;
    }
    if ((child->uiFlags_ & uiModalEnd) != 0) return nullptr;
  }
  return nullptr;
}

bool MGLSprite::IsHitSprite(double x, double y) {
  if ((uiFlags_ & uiHitTransparent) != 0 || !visible_ || static_cast<uint32_t>(param_.nTransparency) >= 256) {
    return false;
  }
  if (x >= clickable_[0] && x < static_cast<double>(clickable_[0]) + clickable_[2] && y >= clickable_[1] &&
      y < static_cast<double>(clickable_[1]) + clickable_[3]) {
    return true;
  }
  MGLImageObject *image = image_.Get();
  if (drawer_ != nullptr) {
    if (drawer_->IsHitAt(x, y, image)) return true;
  } else if (image != nullptr) {
    if (IsImagePixelHit(x, y, image, false)) return true;
    MGLImageBufferInfo info{};
    if (image->GetImageInfo(&info) == 0 &&
        (x < 0 || y < 0 || x > static_cast<double>(info.width) || y > static_cast<double>(info.height))) {
      return false;
    }
  }
  double point[2] = {x, y};
  return GetHitSpriteAt(point) != nullptr;
}

bool MGLSprite::IsImagePixelHit(double x, double y, MGLImageObject *image, bool mask8) {
  if (image == nullptr || !(x >= -2147483648.0 && x < 2147483648.0) || !(y >= -2147483648.0 && y < 2147483648.0)) {
    return false;
  }
  const int64_t px = static_cast<int64_t>(x);
  const int64_t py = static_cast<int64_t>(y);
  if (px < 0 || py < 0) return false;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return false;
  if (px >= info.width || py >= info.height) return false;
  enum { kHitAlpha, kHitClip, kHitGray } test;
  if ((info.format & formatFlagAlpha) != 0 && info.depth == 32) {
    test = kHitAlpha;
  } else if ((info.format & formatFlagClipping) != 0 && info.depth == 8) {
    test = kHitClip;
  } else if ((info.format & formatTypeMask) == formatGray && info.depth == 8 && mask8) {
    test = kHitGray;
  } else {
    return true;
  }
  const MGLRect one{static_cast<int32_t>(px), static_cast<int32_t>(py), 1, 1};
  MGLImageBufferInfo locked{};
  auto *pixel = static_cast<const uint8_t *>(image->LockBuffer(&locked, lockRead, &one));
  if (pixel == nullptr) return true;
  bool hit = true;
  switch (test) {
    case kHitAlpha:
      hit = pixel[3] > 7;
      break;
    case kHitClip:
      hit = pixel[0] != static_cast<uint8_t>(info.colorClip);
      break;
    case kHitGray:
      hit = pixel[0] >= 128;
      break;
  }
  image->UnlockBuffer(lockRead);
  return hit;
}

bool MGLSprite::HitTestChildAt(double x, double y) {
  double point[2] = {x, y};
  MGLSprite *child = GetHitSpriteAt(point);
  if (child == nullptr || child == this) return false;
  return child->HitTestChildAt(point[0], point[1]);
}

bool MGLSprite::GetFocusPosition(double point[2]) {
  if ((uiFlags_ & uiFocusable) == 0) return false;
  MGLSpriteRect rect{0, 0, -1, -1};
  if (!GetRectangle(&rect)) return false;
  point[0] = (static_cast<double>(rect.left) + rect.right) / 2;
  point[1] = (static_cast<double>(rect.top) + rect.bottom) / 2;
  return true;
}

// Mouse.

MGLSprite *MGLSprite::FindMouseTarget(double x, double y, double out[2], uint64_t flags) {
  out[0] = x;
  out[1] = y;
  const uint32_t pointer = static_cast<uint32_t>(flags & 0xFF);
  if (MGLSprite *captured = capture_.Get()) {
    captured->GlobalToLocal(out);
    return (captured->uiFlags_ & uiDisabled) != 0 ? nullptr : captured;
  }
  MGLSprite *target = GetHitSpriteAt(out);
  // Read after the hit test: a scripted one may let go of the child the pointer is leaving,
  // which then has no leave to get.
  MGLSprite *previous = GetHoverChild(pointer);
  if (previous != nullptr && previous != this && previous != target) {
    // The leave handler may let go of the new target, as a scripted hit test may: one that went
    // is no target.
    SpriteRef alive(target);
    SpriteLists::CallChild(previous, [&](MGLSprite *held) { return held->OnMouseLeave(flags); });
    if (alive.Get() != target) target = nullptr;
  }
  if (pointer >= hover_.count) {
    while (hover_.count <= pointer) {
      if (hover_.Add(SpriteLists::MakeDirectEntry<MGLSprite>(nullptr)) < 0) break;
    }
  }
  if (pointer < hover_.count) {
    if (target != nullptr) {
      *hover_.items[pointer] = target;
    } else {
      hover_.items[pointer]->Detach();
    }
  }
  if (target == nullptr) return nullptr;
  return (target->uiFlags_ & uiDisabled) != 0 ? nullptr : target;
}

// Each event hands the sprite to its listener and then goes on with it: a listener (or one of a
// child's) that lets go of the sprite ends it only once the event is done with it. The child an
// event goes on to (the hit target, the hover, the focus) is held for its call, as the timer and
// draw walks hold theirs: its own handler (a button's) may reach a script before any hold of its.
bool MGLSprite::OnMouseMove(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  bool handled = false;
  if (!InputSkipsListener(flags)) {
    if (const KeptMouseListener listener = KeepMouseListener()) handled = listener->OnMouseMove(this, flags, x, y);
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnMouseMove(local[0], local[1], flags); });
    handled = answer || handled;
  }
  return handled;
}

void MGLSprite::OnMouseLeave(uint64_t flags) {
  MGLObjectHold hold(this);
  if (!InputSkipsListener(flags)) {
    if (const KeptMouseListener listener = KeepMouseListener()) listener->OnMouseLeave(this, flags);
  }
  MGLSprite *hover = GetHoverChild(static_cast<uint32_t>(flags & 0xFF));
  if (hover != nullptr && hover != this) {
    SpriteLists::CallChild(hover, [&](MGLSprite *held) { return held->OnMouseLeave(flags); });
  }
}

int32_t MGLSprite::GetMouseCursor(double x, double y, uint64_t flags) {
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target == nullptr || target == this) return 0;
  return target->GetMouseCursor(local[0], local[1], flags);
}

bool MGLSprite::OnMouseWheel(double x, double y, int32_t delta, uint64_t flags) {
  MGLObjectHold hold(this);
  if (!InputSkipsListener(flags)) {
    const KeptMouseListener listener = KeepMouseListener();
    if (listener != nullptr && listener->OnMouseWheel(this, delta, flags, x, y)) return true;
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target == nullptr || target == this || (target->uiFlags_ & uiNoWheelInput) != 0) return false;
  return SpriteLists::CallChild(target,
                                [&](MGLSprite *held) { return held->OnMouseWheel(local[0], local[1], delta, flags); });
}

bool MGLSprite::OnButtonDown(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  KeptMouseListener listener = KeepMouseListener(InputSkipsListener(flags));
  if (listener != nullptr && listener->OnButtonDown(this, flags, x, y)) return true;
  const uint32_t button = InputButtonOf(flags);
  if ((button == 0 && OnLButtonDown(x, y, flags)) || (button == 1 && OnRButtonDown(x, y, flags)) ||
      (button == 2 && OnMButtonDown(x, y, flags))) {
    return true;
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnButtonDown(local[0], local[1], flags); });
    if (InputSkipsListener(flags) || answer) return answer;
  }
  listener = KeepMouseListener(InputSkipsListener(flags));
  return listener != nullptr && listener->AfterButtonDown(this, flags, x, y);
}

bool MGLSprite::OnButtonUp(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  KeptMouseListener listener = KeepMouseListener(InputSkipsListener(flags));
  if (listener != nullptr && listener->OnButtonUp(this, flags, x, y)) return true;
  const uint32_t button = InputButtonOf(flags);
  if ((button == 0 && OnLButtonUp(x, y, flags)) || (button == 1 && OnRButtonUp(x, y, flags)) ||
      (button == 2 && OnMButtonUp(x, y, flags))) {
    return true;
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer =
        SpriteLists::CallChild(target, [&](MGLSprite *held) { return held->OnButtonUp(local[0], local[1], flags); });
    if (InputSkipsListener(flags) || answer) return answer;
  }
  listener = KeepMouseListener(InputSkipsListener(flags));
  return listener != nullptr && listener->AfterButtonUp(this, flags, x, y);
}

bool MGLSprite::OnButtonDblClk(double x, double y, uint64_t flags) {
  MGLObjectHold hold(this);
  KeptMouseListener listener = KeepMouseListener(InputSkipsListener(flags));
  if (listener != nullptr && listener->OnButtonDblClk(this, flags, x, y)) return true;
  const uint32_t button = InputButtonOf(flags);
  if ((button == 0 && OnLButtonDblClk(x, y, flags)) || (button == 1 && OnRButtonDblClk(x, y, flags)) ||
      (button == 2 && OnMButtonDblClk(x, y, flags))) {
    return true;
  }
  double local[2];
  MGLSprite *target = FindMouseTarget(x, y, local, flags);
  if (target != nullptr && target != this) {
    const bool answer = SpriteLists::CallChild(
        target, [&](MGLSprite *held) { return held->OnButtonDblClk(local[0], local[1], flags); });
    if (InputSkipsListener(flags) || answer) return answer;
  }
  listener = KeepMouseListener(InputSkipsListener(flags));
  return listener != nullptr && listener->AfterButtonDblClk(this, flags, x, y);
}

bool MGLSprite::OnLButtonDown(double, double, uint64_t) {
  if ((uiFlags_ & uiFocusable) != 0) SetKeyFocus();
  return false;
}
bool MGLSprite::OnLButtonUp(double, double, uint64_t) { return false; }
bool MGLSprite::OnLButtonDblClk(double, double, uint64_t) { return false; }
bool MGLSprite::OnRButtonDown(double, double, uint64_t) { return false; }
bool MGLSprite::OnRButtonUp(double, double, uint64_t) { return false; }
bool MGLSprite::OnRButtonDblClk(double, double, uint64_t) { return false; }
bool MGLSprite::OnMButtonDown(double, double, uint64_t) { return false; }
bool MGLSprite::OnMButtonUp(double, double, uint64_t) { return false; }
bool MGLSprite::OnMButtonDblClk(double, double, uint64_t) { return false; }

// Capture.

int32_t MGLSprite::SetMouseCapture() {
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return 1;
  if (parent->capture_.Get() != this) {
    if (MGLSprite *old = parent->capture_.Get()) old->OnCaptureReleased();
    parent->capture_ = this;
  }
  return parent->SetMouseCapture();
}

int32_t MGLSprite::ReleaseMouseCapture() {
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return 1;
  if (parent->capture_.Get() == this) {
    OnCaptureReleased();
    parent->capture_.Detach();
  }
  return parent->ReleaseMouseCapture();
}

void MGLSprite::OnCaptureReleased() {}

MGLSprite *MGLSprite::GetMouseCapture() {
  SpriteLists::LockScope hold(this, __LINE__);
  return capture_.Get();
}

// Key focus.

int32_t MGLSprite::SetKeyFocus() {
  // The handler of the one losing the focus (a button's status listener may be a script) may
  // let go of it, of this sprite or of the parent: each is held for the move, and one this
  // sprite no longer hangs in takes no focus from it.
  MGLObjectHold self(this);
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return 1;
  MGLObjectHold parentHold(parent);
  if ((uiFlags_ & uiFocusable) != 0) {
    if (parent->keyFocus_.Get() != this) {
      if (MGLSprite *old = parent->keyFocus_.Get()) {
        SpriteLists::CallChild(old, [](MGLSprite *held) { held->OnKillFocus(); });
        if (parent_.Get() != parent) {
          if (parent->keyFocus_.Get() == old) parent->keyFocus_.Detach();
          return 1;
        }
      }
      parent->keyFocus_ = this;
      OnSetFocus();
    }
    uiFlags_ |= uiKeyFocused;
  }
  return parent->SetKeyFocus();
}

int32_t MGLSprite::KillKeyFocus() {
  // Its own handler (a button's status listener may be a script) may let go of it; it ends only
  // once the move is done with it, after the lock is given back.
  MGLObjectHold self(this);
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return 1;
  // And so may it let go of the parent.
  MGLObjectHold parentHold(parent);
  if (parent->keyFocus_.Get() == this) {
    OnKillFocus();
    parent->keyFocus_.Detach();
    OnKillFocus();
  }
  return parent->KillKeyFocus();
}

void MGLSprite::OnSetFocus() {}

void MGLSprite::OnKillFocus() {
  SpriteLists::LockScope hold(this, __LINE__);
  if (MGLSprite *focus = keyFocus_.Get()) {
    SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnKillFocus(); });
  }
  uiFlags_ &= ~uint64_t{uiKeyFocused};
  keyFocus_.Detach();
}

// A focus move runs the children's focus handlers (a button's status listener may be a script),
// which may take children out or put some in: the walks move with the list and hold the child
// they call into.
bool MGLSprite::MoveNextKeyFocus() {
  SpriteLists::LockScope hold(this, __LINE__);
  const int32_t current = FindChildIndex(keyFocus_.Get());
  const uint32_t start = current >= 0 ? static_cast<uint32_t>(current) + 1 : 0;
  SpriteLists::ForwardWalk<SpriteRef> walk(children_, start);
  SpriteRef *entry = nullptr;
  while (walk.Next(&entry)) {
    MGLSprite *child = SpriteLists::EntryObject(entry);
    if (child == nullptr) continue;
    if ((child->uiFlags_ & uiFocusable) != 0) {
      SpriteLists::CallChild(child, [](MGLSprite *held) { return held->SetKeyFocus(); });
      return true;
    }
    if ((child->uiFlags_ & uiModalEnd) != 0) return true;
    if (SpriteLists::CallChild(child, [](MGLSprite *held) { return held->MoveNextKeyFocus(); })) return true;
  }
  if (MGLSprite *focus = keyFocus_.Get()) {
    SpriteLists::CallChild(focus, [](MGLSprite *held) { return held->KillKeyFocus(); });
  }
  return false;
}

bool MGLSprite::MovePrevKeyFocus() {
  SpriteLists::LockScope hold(this, __LINE__);
  const int32_t current = FindChildIndex(keyFocus_.Get());
  const int64_t first = current >= 0 ? int64_t{current} - 1 : int64_t{children_.count} - 1;
  ChildList::Walker walk(children_);
  // The children after the first one to try are passed over before any call is made.
  bool reached = false;
  while (walk.Next()) {
    if (!reached && walk.CurrentIndex() > first) continue;
    reached = true;
    MGLSprite *child = SpriteLists::EntryObject(walk.Current());
    if (child == nullptr) continue;
    if ((child->uiFlags_ & uiFocusable) != 0) {
      SpriteLists::CallChild(child, [](MGLSprite *held) { return held->SetKeyFocus(); });
      return true;
    }
    if ((child->uiFlags_ & uiModalFirst) != 0) return true;
    if (SpriteLists::CallChild(child, [](MGLSprite *held) { return held->MovePrevKeyFocus(); })) return true;
  }
  if (MGLSprite *focus = keyFocus_.Get()) {
    SpriteLists::CallChild(focus, [](MGLSprite *held) { return held->KillKeyFocus(); });
  }
  return false;
}

bool MGLSprite::MoveKeyFocusDirectionOf(const double direction[2]) {
  SpriteLists::LockScope hold(this, __LINE__);
  MGLSprite *parent = parent_.Get();
  if (parent != nullptr && (parent->uiFlags_ & uiNoFocusNavigation) == 0) {
    double origin[2];
    if (!GetFocusPosition(origin)) return false;
    MGLSprite *target = parent->FindFocusTarget(this, origin, direction);
    if (target == nullptr) return false;
    SpriteLists::CallChild(target, [](MGLSprite *held) { return held->SetKeyFocus(); });
    return true;
  }
  if (keyFocus_.Get() != nullptr) return false;
  return MoveNextKeyFocus();
}

MGLSprite *MGLSprite::FindFocusTarget(MGLSprite *current, const double origin[2], const double direction[2]) {
  const int32_t currentIndex = FindChildIndex(current);
  uint32_t start = 0;
  if (currentIndex >= 0) {
    for (int32_t i = currentIndex; i >= 0; --i) {
      MGLSprite *child = GetChildAt(static_cast<uint32_t>(i));
      if (child != nullptr && (child->uiFlags_ & uiModalFirst) != 0) {
        start = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  uint32_t end = children_.count;
  for (uint32_t i = 0; i < children_.count; ++i) {
    MGLSprite *child = GetChildAt(i);
    if (child != nullptr && (child->uiFlags_ & uiModalEnd) != 0) {
      end = i + 1;
      break;
    }
  }
  // A scripted rectangle may take children out or put some in: the walk and its end move with
  // the list, and a candidate is kept by a reference that lets go of it when it ends.
  SpriteLists::ForwardWalk<SpriteRef> walk(children_, start);
  SpriteLists::EndMark<SpriteRef> passEnd(children_, end);
  SpriteRef best;
  double bestScore = 100000.0;
  SpriteRef *entry = nullptr;
  while (walk.NextIndex() < passEnd.Index() && walk.Next(&entry)) {
    MGLSprite *child = SpriteLists::EntryObject(entry);
    if (child == nullptr || child == current || (child->uiFlags_ & uiFocusable) == 0) continue;
    double q[2];
    SpriteRef alive(child);
    const bool placed = SpriteLists::CallChild(child, [&q](MGLSprite *held) { return held->GetFocusPosition(q); });
    if (!placed || alive.Get() != child || walk.CurrentIndex() < 0) continue;
    const double dx = q[0] - origin[0], dy = q[1] - origin[1];
    const double along = direction[0] * dx + direction[1] * dy;
    if (!(along > 1.0)) continue;
    const double score = std::fabs(dy * direction[0] - dx * direction[1]) + along;
    if (score < bestScore) {
      bestScore = score;
      best = child;
    }
  }
  // One a later child's rectangle took out of this sprite is no target.
  MGLSprite *found = best.Get();
  return found != nullptr && found->parent_.Get() == this ? found : nullptr;
}

// Keys.

bool MGLSprite::OnKeyDown(uint32_t key, uint64_t flags) {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnKeyDown(this, key, flags)) return true;
  MGLSprite *focus = keyFocus_.Get();
  if (focus != nullptr && SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnKeyDown(key, flags); })) {
    return true;
  }
  if ((uiFlags_ & uiNoFocusNavigation) == 0) {
    static const double kLeft[2] = {-1, 0}, kUp[2] = {0, -1}, kRight[2] = {1, 0}, kDown[2] = {0, 1};
    switch (key) {
      case kInputKeyTab:
        if ((flags & kKeyShift) != 0) {
          MovePrevKeyFocus();
        } else {
          MoveNextKeyFocus();
        }
        break;
      case kInputKeyLeft:
        MoveKeyFocusDirectionOf(kLeft);
        break;
      case kInputKeyUp:
        MoveKeyFocusDirectionOf(kUp);
        break;
      case kInputKeyRight:
        MoveKeyFocusDirectionOf(kRight);
        break;
      case kInputKeyDown:
        MoveKeyFocusDirectionOf(kDown);
        break;
      default:
        break;
    }
  }
  return false;
}

bool MGLSprite::OnKeyUp(uint32_t key, uint64_t flags) {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnKeyUp(this, key, flags)) return true;
  MGLSprite *focus = keyFocus_.Get();
  return focus != nullptr && SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnKeyUp(key, flags); });
}

bool MGLSprite::OnChar(uint16_t character) {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnChar(this, character)) return true;
  MGLSprite *focus = keyFocus_.Get();
  return focus != nullptr && SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnChar(character); });
}

bool MGLSprite::OnStartComposition(MGLSpriteCompositionInfo *info) {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnStartComposition(this, info)) return true;
  MGLSprite *focus = keyFocus_.Get();
  if (focus == nullptr ||
      !SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnStartComposition(info); })) {
    return false;
  }
  if (info != nullptr) {
    if ((info->flags & 1) != 0) {
      double point[2] = {static_cast<double>(info->point[0]), static_cast<double>(info->point[1])};
      LocalToGlobal(point);
      info->point[0] = CoordinateOf(point[0]);
      info->point[1] = CoordinateOf(point[1]);
    }
    if ((info->flags & 2) != 0) {
      MGLSpriteRect rect{info->rect[0], info->rect[1], info->rect[0] + info->rect[2] - 1,
                         info->rect[1] + info->rect[3] - 1};
      if (LocalToGlobalRect(&rect)) {
        info->rect[0] = rect.left;
        info->rect[1] = rect.top;
        info->rect[2] = rect.right - rect.left + 1;
        info->rect[3] = rect.bottom - rect.top + 1;
      }
    }
  }
  return true;
}

bool MGLSprite::OnEndComposition() {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnEndComposition(this)) return true;
  MGLSprite *focus = keyFocus_.Get();
  return focus != nullptr && SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnEndComposition(); });
}

bool MGLSprite::OnCompositionString(const MGLSpriteCompositionString *composition) {
  MGLObjectHold hold(this);
  const KeptKeyListener listener = KeepKeyListener();
  if (listener != nullptr && listener->OnCompositionString(this, composition)) return true;
  MGLSprite *focus = keyFocus_.Get();
  return focus != nullptr &&
         SpriteLists::CallChild(focus, [&](MGLSprite *held) { return held->OnCompositionString(composition); });
}

}  // namespace MovenaGL
