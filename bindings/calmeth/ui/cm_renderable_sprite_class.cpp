// `RenderableSprite`'s class object: five constants, the constructor that builds the engine
// sprite with its link back to the script object, setErrorMode, and the four overridable
// methods whose native defaults do nothing.
#include "bindings/calmeth/ui/cm_renderable_sprite_class.h"

#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/ui/cm_renderable_sprite.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/object/mgl_object_hold.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRenderableSpriteClass, "Calmeth::CMRenderableSpriteClass", CMSpriteDerivedClass)

namespace renderable_sprite_members {

using RenderableSprite = CMRenderableSpriteClass::Sprite;

// The owning holder: when the script object lets go, the sprite stops calling it and leaves
// its parent before it is freed.
class Holder : public MovenaGL::MGLOwningBox, public CMNativeObject::ObjectListener {
  BSL_DECLARE_RUNTIME_CLASS(Holder)

 public:
  explicit Holder(RenderableSprite *sprite) : MGLOwningBox(static_cast<MovenaGL::MGLObject *>(sprite)) {}

  // A wrapper that only borrows the sprite cuts nothing: lookups such as a parent's
  // getChildAt make a fresh borrowing wrapper each time, and one of them going away must not
  // silence a sprite whose owner still lives.
  void OnWrapperReleased(CMNativeObject *) override {}
  void OnOwnerReleased(CMNativeObject *) override {
    BSLObject *wrapped = GetWrappedObject();
    auto *sprite = wrapped != nullptr ? BSLCast<RenderableSprite>(wrapped) : nullptr;
    if (sprite == nullptr) return;
    sprite->CutScriptLink();
    sprite->DetachFromParent();
  }
};

constexpr CMIntegerConstant kConstants[] = {
    {L"s3dMonoview", -1}, {L"s3dRightView", 0}, {L"s3dLeftView", 1}, {L"errorIgnore", 0}, {L"errorStdOut", 1},
};

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"RenderableSprite");
  if (wrapper == nullptr) return nullptr;
  auto *sprite = new RenderableSprite(ctx->GetMachine(), wrapper);
  auto *holder = new Holder(sprite);
  // A sprite of an earlier "<init>" leaves its parent first (outside the reference lock: the
  // sprite lock is never taken under it).
  wrapper->ReleaseNativeObject();
  wrapper->AttachNativeObject(holder);
  return nullptr;
}

// A wrong receiver changes nothing and raises nothing.
CMObject *SetErrorMode(CMContext *, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SSystem::SObject *engine = ResolveEngineObject(self);
  auto *sprite = engine != nullptr ? BSLCast<RenderableSprite>(engine) : nullptr;
  if (sprite != nullptr) sprite->SetErrorMode(static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  return nullptr;
}

CMObject *Nothing(CMContext *, void *, CMObject *, CMObject **, uint32_t) { return nullptr; }
CMObject *False(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) { return ctx->NewBoolean(false); }

}  // namespace renderable_sprite_members

BSL_IMPLEMENT_RUNTIME_CLASS(renderable_sprite_members::Holder, "Calmeth::CMRenderableSpriteClass::Holder",
                            MovenaGL::MGLOwningBox, CMNativeObject::ObjectListener)

void CMRenderableSpriteClass::DeclareMembers(CMContext *ctx) {
  namespace m = renderable_sprite_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, m::kConstants);
  // Flag 0x100: a script class overrides these.
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"setErrorMode", nullptr, L"int error", &m::SetErrorMode, kNativeProtected);
  declare.Method(L"onTimer", nullptr, L"int msecPast", &m::Nothing, kNativeProtected);
  declare.Method(L"getRenderRect", L"boolean", L"Rect rect", &m::False, kNativeProtected);
  declare.Method(L"isHitTest", L"boolean", L"double xLocal, double yLocal", &m::False, kNativeProtected);
  declare.Method(L"onRender", nullptr, L"RenderContext render, int s3dView", &m::Nothing, kNativeProtected);
}

bool CMRenderableSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<CMRenderableSpriteClass::Sprite>(object) != nullptr;
}

}  // namespace Calmeth
