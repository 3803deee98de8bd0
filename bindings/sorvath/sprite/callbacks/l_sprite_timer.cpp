#include "bindings/sorvath/sprite/callbacks/l_sprite_timer.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_truth.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LSpriteTimer, "Sorvath::LSpriteTimer", MovenaGL::MGLSpriteTimer)

namespace Sorvath {

LSpriteTimer::~LSpriteTimer() {
  SystemLockScope hold;
  ReleaseReferencesNow();
}

bool LSpriteTimer::OnTimer(MovenaGL::MGLSprite *sprite, uint32_t elapsed) {
  const LValue args[2] = {m_callback.SpriteValue(sprite), IntValue(LType::typeUint32, elapsed)};
  // This timer may be gone once the call returns: only the outcome is read.
  const LScriptCallback::Outcome outcome = m_callback.Call(U"onTimer", args, 2);
  if (!outcome.called || outcome.threw) return true;
  return IsTrueResult(outcome.result);
}

SORVATH_NATIVE(RuxalTez4_SpriteTimer_init) {
  LNativeArgs args(context);
  // The object under construction, held for the call; the timer keeps no count of it.
  LArgumentReader peek(context);
  LObjPtr self = peek.NextObject();
  args.Construct<MovenaGL::MGLSpriteTimer>(new LSpriteTimer(context, self.Get()));
}

namespace {

LNativeFuncEntry timerNatives[] = {
    {U"RuxalTez4_SpriteTimer_<init>", &sorvath_func_RuxalTez4_SpriteTimer_init, nullptr},
};

const bool timerRegistered = [] {
  for (LNativeFuncEntry &entry : timerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
