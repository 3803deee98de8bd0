// The engine listener behind a RuxalTez4.SpriteKeyListener: keys, characters, the input
// method's composition and commands go to the script's "onKeyDown", "onChar", ... methods; a
// true answer handles the event. A missing method or a throw answers false, except for
// "onChar", where it answers true.
#pragma once

#include <string>

#include "bindings/sorvath/sprite/callbacks/script_callback.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

namespace Sorvath {

class LVirtualMachine;

class LSpriteKeyListener : public MovenaGL::MGLSpriteKeyListener {
  BSL_DECLARE_RUNTIME_CLASS(LSpriteKeyListener)

 public:
  LSpriteKeyListener(LContext &context, LObject *scriptObject);
  // The sprites' entries are cleared under the system lock, which input dispatch holds while
  // it calls a listener (as for the sprite timer).
  ~LSpriteKeyListener() override;

  bool OnKeyDown(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnKeyUp(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnChar(MovenaGL::MGLSprite *sprite, uint16_t character) override;
  bool OnStartComposition(MovenaGL::MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) override;
  bool OnEndComposition(MovenaGL::MGLSprite *sprite) override;
  bool OnCompositionString(MovenaGL::MGLSprite *sprite, const MovenaGL::MGLSpriteCompositionString *composition) override;
  bool OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                 bool overwritable) override;

 private:
  LScriptCallback m_callback;
  LVirtualMachine *m_pVM;
  LClass *m_pStartClass;
  LClass *m_pCompositionClass;
  // The face of the last font the script gave a composition; the engine's record points here.
  std::u32string m_face;
};

}  // namespace Sorvath
