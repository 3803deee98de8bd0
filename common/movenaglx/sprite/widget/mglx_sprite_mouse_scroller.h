// Makes a sprite's content draggable with inertia. Attached to a sprite as its mouse listener
// and one of its timers, the scroller moves a target sprite (or the sprite itself) with the
// pointer while the left button is held, keeps the release velocity and lets it decay on each
// tick, holds the target inside bounds, mirrors its position into up to two scroll bars, and
// tells a scroller listener after every move. A press that travelled no farther than the
// threshold reaches the listener as a click on release.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLSpriteMouseScrollerListener : public MGLSpriteMouseListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMouseScrollerListener)

 public:
  MGLSpriteMouseScrollerListener() = default;
  // After every move of the target.
  virtual void OnScrolled(MGLSprite *sprite);
};

class MGLSpriteMouseScroller : public MGLSpriteMouseListener, public MGLSpriteTimer {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMouseScroller)

 public:
  enum Axes : uint32_t { axisHorizontal = 0x1, axisVertical = 0x2 };

  MGLSpriteMouseScroller();
  MGLSpriteMouseScroller(const MGLSpriteMouseScroller &) = delete;
  MGLSpriteMouseScroller &operator=(const MGLSpriteMouseScroller &) = delete;
  ~MGLSpriteMouseScroller() override;

  bool OnMouseMove(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  void OnMouseLeave(MGLSprite *sprite, uint64_t flags) override;
  bool OnMouseWheel(MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) override;
  bool OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) override;
  // One inertia step; always false, so the timer stays.
  bool OnTimer(MGLSprite *sprite, uint32_t elapsed) override;

  // Makes the scroller the sprite's mouse listener and one of its timers (not owned).
  void AttachTo(MGLSprite *sprite);
  void SetAxes(uint32_t axes) { axes_ = axes; }
  void SetBounds(double x1, double y1, double x2, double y2);
  void SetTarget(MGLSprite *target) { target_ = target; }
  void SetListener(MGLSpriteMouseScrollerListener *listener) { listener_ = listener; }
  void SetScrollBars(MGLSprite *horizontal, MGLSprite *vertical);
  void SetScrollScales(double horizontal, double vertical);
  void SetPressFirst(bool pressFirst) { pressFirst_ = pressFirst ? 1 : 0; }
  void SetClickThreshold(double distance) { clickThreshold_ = distance; }
  void SetDecayBase(double base) { decayBase_ = base; }
  void SetWheelVector(double x, double y);
  void SetVelocity(double x, double y);

  bool IsDragging() const { return dragging_ != 0; }
  bool IsClickPending() const { return clickPending_ != 0; }
  double GetVelocityX() const { return velocity_[0]; }
  double GetVelocityY() const { return velocity_[1]; }

 private:
  MGLSprite *TargetOf(MGLSprite *sprite) const;
  void StartDrag(MGLSprite *sprite, double x, double y);
  void DragStep(MGLSprite *sprite, uint64_t flags, double x, double y);
  void MoveTarget(MGLSprite *target, double x, double y);
  void UpdateScrollBars(MGLSprite *target);
  MGLSpriteMouseScrollerListener *Listener() const { return listener_.Get(); }

  uint32_t axes_ = 0;
  double bounds_[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
  double lastPointer_[2] = {0, 0};
  double travelled_[2] = {0, 0};
  int64_t lastTime_ = 0;
  double velocity_[2] = {0, 0};
  double decayBase_ = 0.1;
  double wheelVector_[2] = {0, 256.0};
  SSystem::SSmartReference<MGLSpriteMouseScrollerListener> listener_;
  SSystem::SSmartReference<MGLSprite> target_;
  SSystem::SSmartReference<MGLSprite> horizontalBar_;
  SSystem::SSmartReference<MGLSprite> verticalBar_;
  double scales_[2] = {0, 0};
  uint8_t pressFirst_ = 0;
  uint8_t clickPending_ = 0;
  double clickThreshold_ = 16.0;
  uint8_t dragging_ = 0;
};

}  // namespace MovenaGL
