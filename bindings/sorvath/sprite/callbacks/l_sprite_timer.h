// The engine timer behind a RuxalTez4.SpriteTimer: each tick of a sprite it is attached to
// calls the script's "onTimer"(sprite, elapsed); a true answer, a throw or no such method
// detaches it from that sprite.
#pragma once

#include "bindings/sorvath/sprite/callbacks/script_callback.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

namespace Sorvath {

class LSpriteTimer : public MovenaGL::MGLSpriteTimer {
  BSL_DECLARE_RUNTIME_CLASS(LSpriteTimer)

 public:
  LSpriteTimer(LContext &context, LObject *scriptObject) : m_callback(context, scriptObject) {}
  // The sprites' entries are cleared under the system lock, which a tick holds while it calls
  // a timer: a call in flight ends before the timer goes, and no later tick finds it.
  ~LSpriteTimer() override;

  bool OnTimer(MovenaGL::MGLSprite *sprite, uint32_t elapsed) override;

 private:
  LScriptCallback m_callback;
};

}  // namespace Sorvath
