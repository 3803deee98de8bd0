// The engine listener behind a RuxalTez4.SpriteMouseListener: it keeps each pointer's state as
// the engine's state listener does, then asks the script's method of the event ("onMouseMove",
// "onButtonDown", ...); a true answer handles the event. A missing method or a throw answers
// false (a throw is reported).
#pragma once

#include "bindings/sorvath/sprite/callbacks/script_callback.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

namespace Sorvath {

class LSpriteMouseListener : public MovenaGL::MGLSpriteMouseStateListener {
  BSL_DECLARE_RUNTIME_CLASS(LSpriteMouseListener)

 public:
  LSpriteMouseListener(LContext &context, LObject *scriptObject) : m_callback(context, scriptObject) {}
  // The sprites' entries are cleared under the system lock, which input dispatch holds while
  // it calls a listener (as for the sprite timer).
  ~LSpriteMouseListener() override;

  bool OnMouseMove(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  void OnMouseLeave(MovenaGL::MGLSprite *sprite, uint64_t flags) override;
  bool OnMouseWheel(MovenaGL::MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) override;
  bool OnButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;

 private:
  // name(sprite, x, y, flags) and its answer.
  bool AskPointer(const char32_t *name, MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y);

  LScriptCallback m_callback;
};

}  // namespace Sorvath
