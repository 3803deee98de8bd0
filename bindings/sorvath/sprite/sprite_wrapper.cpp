/*
 * Gives a script an object for an engine sprite: picks a class name, builds the object around a
 * reference, and sets it as the result.
 */
#include "bindings/sorvath/sprite/sprite_wrapper.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

void ReturnSpriteWrapper(LContext &context, MovenaGL::MGLSprite *sprite) {
  if (sprite == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The cast needs a platform where wchar_t is 32 bits wide.
  const auto *path = reinterpret_cast<const char32_t *>(sprite->GetSerialClassName());
  if (path == nullptr || context.m_pVM->GetClassPathAs(path) == nullptr) path = U"RuxalTez4.Sprite";
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, path, MakeReference(sprite));
  ReturnObject(context, wrapper.Get());
}

}  // namespace Sorvath
