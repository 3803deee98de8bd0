#include "bindings/calmeth/sprite/cm_sprite_access.h"

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

MovenaGL::MGLSprite *SpriteThis(CMContext *ctx, CMObject *self) {
  CMObject *value = self != nullptr ? self->Dereference() : nullptr;
  if (value == nullptr) {
    RaiseOnce(ctx, L"null ポインタから Sprite メソッドを呼び出しています", L"NullPointerException");
    return nullptr;
  }
  return ResolveEngineThis<MovenaGL::MGLSprite>(ctx, value, CMThisForm::kPlain, L"Sprite", nullptr);
}

CMHeldSpriteThis::CMHeldSpriteThis(CMContext *ctx, CMObject *self) : CMHeldThis(&SpriteThis, ctx, self) {}

CMSpriteLockScope::CMSpriteLockScope() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Lock(-1);
}

CMSpriteLockScope::~CMSpriteLockScope() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
}

MovenaGL::MGLSprite *SpriteArgument(const CMNativeArguments &arguments, uint32_t i) {
  return EngineArgumentAs<MovenaGL::MGLSprite>(arguments, i);
}

namespace {

// The script class a sprite goes to a script as: the one of its element name when that is a
// Sprite class, else "Sprite".
const wchar_t *ScriptClassName(CMContext *ctx, MovenaGL::MGLSprite *sprite) {
  // A class of the element's name that is no Sprite (not built yet, or a script's own) would
  // give a value none of the sprite methods accept.
  const wchar_t *name = sprite->GetElementName();
  CMClass *cls = name != nullptr ? ctx->FindClass(name) : nullptr;
  CMClass *base = ctx->FindClass(L"Sprite");
  if (cls == nullptr || base == nullptr || (cls != base && !cls->IsDerivedFrom(base))) name = L"Sprite";
  return name;
}

}  // namespace

CMObject *WrapEngineSprite(CMContext *ctx, MovenaGL::MGLSprite *sprite) {
  if (sprite == nullptr) return nullptr;
  return NewWrappedResult(ctx, ScriptClassName(ctx, sprite), sprite, false);
}

CMObject *WrapOwnedSprite(CMContext *ctx, MovenaGL::MGLSprite *sprite) {
  if (sprite == nullptr) return nullptr;
  return NewWrappedResult(ctx, ScriptClassName(ctx, sprite), sprite, true);
}

CMObject *NewRectResult(CMContext *ctx, const MovenaGL::MGLSpriteRect &box) {
  uint8_t *bytes = nullptr;
  CMObject *rect = NewStructureResult(ctx, L"Rect", bytes);
  if (bytes != nullptr) {
    StoreInt32(bytes, box.left);
    StoreInt32(bytes + 4, box.top);
    StoreInt32(bytes + 8, static_cast<int32_t>(static_cast<int64_t>(box.right) - box.left + 1));
    StoreInt32(bytes + 12, static_cast<int32_t>(static_cast<int64_t>(box.bottom) - box.top + 1));
  }
  return rect;
}

}  // namespace Calmeth
