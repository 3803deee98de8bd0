// RuxalTez4.SceneSprite: a sprite that draws a scene of its own, made and owned by its script
// object. Its Scene and Collider methods reach the scene part.
#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

SORVATH_NATIVE(RuxalTez4_SceneSprite_init) {
  LNativeArgs args(context);
  auto *made = new MovenaGL::S3DSceneSprite();
  // The holder takes the sprite part; casts to the scene reach the scene part from it.
  auto *sprite = args.Construct<MovenaGL::S3DSceneSprite>(made->AsSpriteObject());
  if (sprite == nullptr) return;
  // A scene sprite clears to its background colour from the start.
  sprite->backgroundColor_ = 0;
  sprite->clearWithBackground_ = true;
}

namespace {

LNativeFuncEntry sceneSpriteNatives[] = {
    {U"RuxalTez4_SceneSprite_<init>", &sorvath_func_RuxalTez4_SceneSprite_init, nullptr},
};

const bool sceneSpriteRegistered = [] {
  for (LNativeFuncEntry &entry : sceneSpriteNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
