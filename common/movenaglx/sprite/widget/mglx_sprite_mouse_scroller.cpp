/*
 * Moves a target sprite by dragging and lets it coast on afterwards. The scroller is attached to a
 * sprite as both mouse listener and timer: mouse calls move the target or set a velocity, and
 * timer calls carry that velocity on while it decays. Both ways end in the same step, which clamps
 * the position to the bounds, updates the scroll bars and tells the inner listener. A press that
 * starts a drag is kept from that listener and replayed on release if the pointer has hardly
 * travelled, so it sees either a click or a scroll.
 */
#include "common/movenaglx/sprite/widget/mglx_sprite_mouse_scroller.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"
#include "common/movenaglx/sprite/widget/mglx_widget_window_hooks.h"
#include "system/platform/system_start.h"

namespace MovenaGL {

namespace {

// The scroller is a mouse listener and a timer, so the cast fixes that it becomes a BSLObject
// through the listener base.
BSLObject *CreateMouseScroller() { return static_cast<MGLSpriteMouseListener *>(new MGLSpriteMouseScroller()); }
BSLObject *CreateMouseScrollerListener() { return new MGLSpriteMouseScrollerListener(); }

const MGLClassRegistration kMouseScrollerRegistration(MGLSpriteMouseScroller::kClassRecord);
const MGLClassRegistration kMouseScrollerListenerRegistration(MGLSpriteMouseScrollerListener::kClassRecord);

// Set on calls the scroller itself makes into the sprite, to keep them from coming back to it as
// listener calls.
constexpr uint64_t kScrollerSkipListener = 0x10000000;

int64_t ScrollerNow() { return static_cast<int64_t>(SSystem::GetSystemTickCount()); }

// Takes the button number from bits 16 to 23 of the flags; 0x20000 gives 2. Button 0 is the one
// that drags.
uint32_t ScrollerButton(uint64_t flags) { return static_cast<uint32_t>((flags >> 16) & 0xFF); }

// Accepts the limits in either order, because std::clamp is undefined when the lower limit exceeds
// the upper. Limits 0 and -300 bring -400 to -300.
double ScrollerClamp(double value, double a, double b) { return std::clamp(value, std::min(a, b), std::max(a, b)); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMouseScrollerListener, "MovenaGL::MGLSpriteMouseScrollerListener",
                              CreateMouseScrollerListener, MGLSpriteMouseListener)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMouseScroller, "MovenaGL::MGLSpriteMouseScroller", CreateMouseScroller,
                              MGLSpriteMouseListener, MGLSpriteTimer)

void MGLSpriteMouseScrollerListener::OnScrolled(MGLSprite *sprite) { (void)sprite; }

MGLSpriteMouseScroller::MGLSpriteMouseScroller() : lastTime_(ScrollerNow()) {}

MGLSpriteMouseScroller::~MGLSpriteMouseScroller() {
  horizontalBar_ = nullptr;
  verticalBar_ = nullptr;
  target_ = nullptr;
  listener_ = nullptr;
}

// Both roles are needed: without the timer the wheel would set a velocity that nothing turns into
// movement.
void MGLSpriteMouseScroller::AttachTo(MGLSprite *sprite) {
  if (sprite == nullptr) return;
  sprite->AttachMouseListener(this);
  sprite->AddTimer(this);
}

// The two corners may come in either order for clamping, but the scroll bars count from the first
// one, so swapping them changes the bar values.
void MGLSpriteMouseScroller::SetBounds(double x1, double y1, double x2, double y2) {
  bounds_[0] = x1;
  bounds_[1] = y1;
  bounds_[2] = x2;
  bounds_[3] = y2;
}

void MGLSpriteMouseScroller::SetScrollBars(MGLSprite *horizontal, MGLSprite *vertical) {
  horizontalBar_ = horizontal;
  verticalBar_ = vertical;
}

void MGLSpriteMouseScroller::SetScrollScales(double horizontal, double vertical) {
  scales_[0] = horizontal;
  scales_[1] = vertical;
}

// Gives the velocity per second for a wheel delta of 256 on each axis.
void MGLSpriteMouseScroller::SetWheelVector(double x, double y) {
  wheelVector_[0] = x;
  wheelVector_[1] = y;
}

void MGLSpriteMouseScroller::SetVelocity(double x, double y) {
  velocity_[0] = x;
  velocity_[1] = y;
}

// Without a target of its own, the scroller moves the sprite that received the event.
MGLSprite *MGLSpriteMouseScroller::TargetOf(MGLSprite *sprite) const {
  MGLSprite *target = target_.Get();
  return target != nullptr ? target : sprite;
}

// Pointer positions are kept in global coordinates. The sprite may itself be what moves, and local
// coordinates would then shift along with it and falsify the next difference.
void MGLSpriteMouseScroller::StartDrag(MGLSprite *sprite, double x, double y) {
  dragging_ = 1;
  double point[2] = {x, y};
  sprite->LocalToGlobal(point);
  lastPointer_[0] = point[0];
  lastPointer_[1] = point[1];
  travelled_[0] = travelled_[1] = 0;
  clickPending_ = 1;
  sprite->SetMouseCapture();
  lastTime_ = ScrollerNow();
}

// The position is set before the bars are updated, since they read it back from the target, and
// the listener hears of the move last.
void MGLSpriteMouseScroller::MoveTarget(MGLSprite *target, double x, double y) {
  x = ScrollerClamp(x, bounds_[0], bounds_[2]);
  y = ScrollerClamp(y, bounds_[1], bounds_[3]);
  target->SetPosition(x, y);
  UpdateScrollBars(target);
  if (MGLSpriteMouseScrollerListener *listener = Listener()) listener->OnScrolled(target);
}

void MGLSpriteMouseScroller::UpdateScrollBars(MGLSprite *target) {
  WidgetLockScope hold(target, "common/movenaglx/sprite/mglx_sprite_mouse_scroller", __LINE__);
  const double *position = target->GetParameter().vDst;
  if (MGLSprite *bar = horizontalBar_.Get()) {
    // The bar shows the distance from the first bound times the scale: position -120, bound 0 and
    // scale -1 give 120.
    const auto value = static_cast<float>((position[0] - bounds_[0]) * scales_[0]);
    bar->SetScrollPos(WidgetSaturatedRound(value), MGLSprite::scrollHorz);
  }
  if (MGLSprite *bar = verticalBar_.Get()) {
    const auto value = static_cast<float>((position[1] - bounds_[1]) * scales_[1]);
    bar->SetScrollPos(WidgetSaturatedRound(value), MGLSprite::scrollVert);
  }
}

void MGLSpriteMouseScroller::DragStep(MGLSprite *sprite, uint64_t flags, double x, double y) {
  double point[2] = {x, y};
  sprite->LocalToGlobal(point);
  const double dx = point[0] - lastPointer_[0], dy = point[1] - lastPointer_[1];
  const int64_t previous = lastTime_;
  lastTime_ = ScrollerNow();
  MGLSprite *target = TargetOf(sprite);
  const double *position = target->GetParameter().vDst;
  // A locked axis keeps its position here, but the pointer's movement along it still counts
  // towards the travel and the velocity below.
  const double nx = position[0] + ((axes_ & axisHorizontal) != 0 ? dx : 0.0);
  const double ny = position[1] + ((axes_ & axisVertical) != 0 ? dy : 0.0);
  MoveTarget(target, nx, ny);
  travelled_[0] += dx;
  travelled_[1] += dy;
  lastPointer_[0] = point[0];
  lastPointer_[1] = point[1];
  // Travel is the straight distance from the press, so 3 across and 4 down make 5. Once it exceeds
  // the threshold the click is lost for this drag, even if the pointer comes back.
  if (std::hypot(travelled_[0], travelled_[1]) > clickThreshold_) {
    // In this mode the sprite was given the press at once, so it is now told that the pointer has
    // left. The skip bit matters because this class's own OnMouseLeave would end the drag.
    if (clickPending_ != 0 && pressFirst_ != 0) sprite->OnMouseLeave(flags | kScrollerSkipListener);
    clickPending_ = 0;
  }
  const double dt = static_cast<double>(lastTime_ - previous) / 1000.0;
  // Velocity is in units per second, so 12 units in 16 ms make 750. Two moves within the same tick
  // leave the former value and avoid a division by zero.
  if (dt > 0) {
    velocity_[0] = dx / dt;
    velocity_[1] = dy / dt;
  }
}

bool MGLSpriteMouseScroller::OnMouseMove(MGLSprite *sprite, uint64_t flags, double x, double y) {
  // During a drag the inner listener does not see the moves; it hears about them through
  // OnScrolled.
  if (dragging_ != 0 && sprite != nullptr) {
    DragStep(sprite, flags, x, y);
    return false;
  }
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->OnMouseMove(sprite, flags, x, y);
}

void MGLSpriteMouseScroller::OnMouseLeave(MGLSprite *sprite, uint64_t flags) {
  if (dragging_ != 0 && sprite != nullptr) {
    sprite->ReleaseMouseCapture();
    dragging_ = 0;
  }
  if (MGLSpriteMouseScrollerListener *listener = Listener()) listener->OnMouseLeave(sprite, flags);
}

// The wheel moves nothing here. It replaces the velocity, and the timer does the scrolling: delta
// 128 with a wheel vector of 600 gives 300 per second. The listener is told, but its answer does
// not count.
bool MGLSpriteMouseScroller::OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) {
  const double notches = static_cast<double>(delta) * 0.00390625;
  velocity_[0] = notches * wheelVector_[0];
  velocity_[1] = notches * wheelVector_[1];
  if (MGLSpriteMouseScrollerListener *listener = Listener()) listener->OnMouseWheel(sprite, delta, flags, x, y);
  return true;
}

bool MGLSpriteMouseScroller::OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  if (sprite != nullptr && ScrollerButton(flags) == 0 && pressFirst_ != 0) {
    // A child under the pointer gets the press instead, and no drag begins.
    if (sprite->HitTestChildAt(x, y)) return false;
    StartDrag(sprite, x, y);
    // The sprite still gets its press, from here and with the skip bit, after the drag state is
    // set up.
    sprite->OnButtonDown(x, y, flags | kScrollerSkipListener);
    return true;
  }
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->OnButtonDown(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::AfterButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  if (sprite != nullptr && ScrollerButton(flags) == 0 && pressFirst_ == 0) {
    StartDrag(sprite, x, y);
    return true;
  }
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->AfterButtonDown(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseScrollerListener *listener = Listener();
  if (dragging_ != 0 && sprite != nullptr) {
    sprite->ReleaseMouseCapture();
    dragging_ = 0;
    // The first timer step after the release is measured from this moment and not from the last
    // move.
    lastTime_ = ScrollerNow();
    // The press was withheld from the listener, so down and up are delivered together now. The
    // pair matches the mode: the After calls when the drag began in AfterButtonDown, the plain
    // ones otherwise. Up is called first in the expression, so it runs whatever down answered.
    if (listener != nullptr && clickPending_ != 0) {
      clickPending_ = 0;
      if (pressFirst_ == 0) {
        const bool down = listener->AfterButtonDown(sprite, flags, x, y);
        return listener->AfterButtonUp(sprite, flags, x, y) || down;
      }
      const bool down = listener->OnButtonDown(sprite, flags, x, y);
      return listener->OnButtonUp(sprite, flags, x, y) || down;
    }
  }
  return listener != nullptr && listener->OnButtonUp(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::OnButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->OnButtonDblClk(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::AfterButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->AfterButtonUp(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::AfterButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  MGLSpriteMouseScrollerListener *listener = Listener();
  return listener != nullptr && listener->AfterButtonDblClk(sprite, flags, x, y);
}

bool MGLSpriteMouseScroller::OnTimer(MGLSprite *sprite, uint32_t elapsed) {
  if (dragging_ != 0 || sprite == nullptr) return false;
  const int64_t now = ScrollerNow();
  // Takes the shorter of the two times. If the release was 5 ms ago and the timer reports 16, only
  // 5 ms of coasting are due; after a long pause the reported time keeps the step small.
  const int64_t dtMs = std::min<int64_t>(now - lastTime_, elapsed);
  lastTime_ = now;
  const double t = static_cast<double>(dtMs) / 1000.0;
  if (decayBase_ > 0) {
    // The base is the share of the velocity left after one second, which makes the decay
    // independent of the timer's rate. A base of 0.25 over half a second halves it.
    const double f = std::pow(decayBase_, t);
    for (double &v : velocity_) {
      v *= f;
      // Decay alone would not bring the velocity to rest, so anything below 0.5 becomes 0. The
      // negated comparison catches a NaN as well.
      if (!(std::fabs(v) >= 0.5)) v = 0;
    }
  } else {
    // A base of 0 or less turns coasting off: a velocity from a drag or the wheel is dropped
    // before it moves anything.
    velocity_[0] = velocity_[1] = 0;
  }
  MGLSprite *target = TargetOf(sprite);
  const double *position = target->GetParameter().vDst;
  double x = position[0], y = position[1];
  bool moved = false;
  if ((axes_ & axisHorizontal) != 0 && velocity_[0] != 0) {
    x += velocity_[0] * t;
    moved = true;
  }
  if ((axes_ & axisVertical) != 0 && velocity_[1] != 0) {
    y += velocity_[1] * t;
    moved = true;
  }
  if (!moved) return false;
  MoveTarget(target, x, y);
  const MGLWidgetWindowHooks hooks = mglxGetWidgetWindowHooks();
  if (hooks.findWindowSprite != nullptr && hooks.updateMouseHover != nullptr) {
    // The content has moved under a pointer that may be still, so the window is asked to work out
    // the hover again.
    if (MGLSprite *window = hooks.findWindowSprite(target)) hooks.updateMouseHover(window);
  }
  return false;
}

}  // namespace MovenaGL
