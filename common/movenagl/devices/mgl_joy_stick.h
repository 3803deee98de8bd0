// The game-controller device. On this platform it can neither capture nor poll: every
// operation answers its fixed "not available" result and keeps no state.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"

namespace MovenaGL {
class MGLWindow;
}

namespace MovenaGL::UI {

class MGLJoyStick : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLJoyStick)

 public:
  MGLJoyStick() = default;
  ~MGLJoyStick() override = default;

  // 1 for a null window, -1 otherwise; nothing is stored.
  virtual int32_t BeginCapture(MGLWindow *window, uint32_t parameter);
  // -1.
  virtual int32_t WaitReadyCapture(int64_t parameter);
  // 1 for a null window, -1 otherwise.
  virtual int32_t ReleaseCapture(MGLWindow *window);
  // -1; the state record is not touched.
  virtual int32_t PollJoyStick(void *state, uint32_t parameter);
};

}  // namespace MovenaGL::UI
