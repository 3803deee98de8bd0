// What a scroll bar tells the sprite that scrolls with it. Lists and text views take it as a
// second base; the bar reads its position before the call, so the listener only follows it.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class MGLSprite;

class MGLSpriteScrollListener : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteScrollListener)

 public:
  // Notification codes; they also travel as the second command parameter.
  enum ScrollCode : int32_t {
    scrollDrag = 0,
    scrollLineBack = 1,
    scrollLineForward = 2,
    scrollJump = 3,
    scrollTrackStart = 4,
    scrollTrackEnd = 5,
  };

  MGLSpriteScrollListener() = default;
  ~MGLSpriteScrollListener() override = default;

  // True when the listener handled the notification; false lets the bar send its parent a
  // command.
  virtual bool OnScroll(MGLSprite *scrollBar, int32_t code) = 0;
};

}  // namespace MovenaGL
