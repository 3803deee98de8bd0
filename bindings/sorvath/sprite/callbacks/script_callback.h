// The script side of an engine object that calls back its script object (a sprite timer, a
// mouse or key listener, a script-drawn sprite): its own task to run the methods on, and an
// uncounted pointer to the script object, which owns the engine object. Calls and the
// forgetting both hold the system lock, so a call in flight ends before the object is
// forgotten, and no call starts on an object that is on its way out.
#pragma once

#include <atomic>
#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/types/l_value.h"

namespace MovenaGL {
class MGLSprite;
}

namespace Sorvath {

class LClass;
class LContext;
class LObject;

class LScriptCallback {
 public:
  // The object under construction (argument 0 of the context's constructor call).
  LScriptCallback(LContext &context, LObject *scriptObject);
  ~LScriptCallback();
  LScriptCallback(const LScriptCallback &) = delete;
  LScriptCallback &operator=(const LScriptCallback &) = delete;

  // No call starts afterwards; one in flight has ended when it returns.
  void Forget();

  struct Outcome {
    bool called = false;   // the method ran (to its end or to an exception)
    bool threw = false;    // it left an exception (reported in the log)
    bool missing = false;  // the class has no such method (not reported)
    LValue result;
  };
  // name(args) on the script object, synchronously on the callback's task. The engine object
  // that holds this callback may be gone when it returns (the call held the last count of its
  // owner), unless the engine holds it (MGLObjectHold): the caller touches nothing of it
  // afterwards otherwise.
  Outcome Call(const char32_t *name, const LValue *args, uint64_t argc);

  // A new "RuxalTez4.Sprite" wrapper of the engine sprite, as a call argument.
  LValue SpriteValue(MovenaGL::MGLSprite *sprite) const;

 private:
  // The call, handing its counts of the script object and of the task to script and task. The
  // script object's count goes inside a call that ran; the task's stays until the caller lets go.
  Outcome Call(const char32_t *name, const LValue *args, uint64_t argc, LObjPtr &script, LObjPtr &task);

  LObjPtr m_pTask;
  std::atomic<LObject *> m_pScript;
  LClass *m_pSpriteClass;
};

}  // namespace Sorvath
