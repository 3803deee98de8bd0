// The two listeners a button's XML can attach: one shows a per-status image on another
// sprite whenever the button's status changes, the other scrolls another sprite by a fixed
// step on every push (repeats included).
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/button/mglx_sprite_button.h"

namespace MovenaGL {

class MGLSpriteButtonStatusReflectionListener : public MGLSpriteButtonListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteButtonStatusReflectionListener)

 public:
  MGLSpriteButtonStatusReflectionListener() = default;
  ~MGLSpriteButtonStatusReflectionListener() override = default;

  bool OnButtonPushed(MGLSpriteButton *button, bool repeat) override;
  int32_t OnChangedButtonStatus(MGLSpriteButton *button) override;
  void OnBeginDrag(MGLSpriteButton *button, double x, double y) override;

  SSystem::SSmartReference<MGLSprite> target;
  SSystem::SSmartReference<MGLImageObject> images[MGLSpriteButton::statusCount];
  uint32_t mask = 0;
  MGLSpriteButton::ImageEntry entries[MGLSpriteButton::statusCount];
};

class MGLSpriteScrollButtonListener : public MGLSpriteButtonListener {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteScrollButtonListener)

 public:
  MGLSpriteScrollButtonListener() = default;
  ~MGLSpriteScrollButtonListener() override = default;

  bool OnButtonPushed(MGLSpriteButton *button, bool repeat) override;
  int32_t OnChangedButtonStatus(MGLSpriteButton *button) override;
  void OnBeginDrag(MGLSpriteButton *button, double x, double y) override;

  SSystem::SSmartReference<MGLSprite> target;
  int32_t offset = 1;
  int32_t bar = MGLSprite::scrollDefault;
};

}  // namespace MovenaGL
