// Test-only natives: the engine's timer tick for a sprite tree, which a window drives in a game
// ("RuxalTez4Test.Rig.tick(sprite, ms)").
#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace sorvath_sprite_test {

namespace {

SORVATH_NATIVE(RuxalTez4Test_Rig_tick) {
  Sorvath::LNativeArgs args(context);
  auto *sprite = args.NeedEngineObject<MovenaGL::MGLSprite>();
  if (sprite != nullptr) sprite->OnTimer(static_cast<uint32_t>(args.NextInt32()));
}

Sorvath::LNativeFuncEntry rigNatives[] = {
    {U"RuxalTez4Test_Rig_tick", &sorvath_func_RuxalTez4Test_Rig_tick, nullptr},
};

const bool rigRegistered = [] {
  for (Sorvath::LNativeFuncEntry &entry : rigNatives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sorvath_sprite_test
