#include "bindings/sorvath/sprite/callbacks/l_renderable_sprite.h"

#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LRenderableSprite, "Sorvath::LRenderableSprite", MovenaGL::MGLSprite)

namespace Sorvath {

LRenderableSprite::LRenderableSprite(LContext &context, LObject *scriptObject)
    : m_callback(context, scriptObject), m_pRenderContextClass(context.m_pVM->GetClassPathAs(U"RuxalTez4.RenderContext")) {}

// The engine holds the sprite through its owner until its own operation is done: a script that
// lets go of it meanwhile does not end the sprite midway.
void LRenderableSprite::PrepareFrame() {
  MovenaGL::MGLObjectHold hold(this);
  m_callback.Call(U"onPrepareFrame", nullptr, 0);
  MGLSprite::PrepareFrame();
}

void LRenderableSprite::FinishFrame() {
  MovenaGL::MGLObjectHold hold(this);
  m_callback.Call(U"onFinishFrame", nullptr, 0);
  MGLSprite::FinishFrame();
}

// The context is the engine's for this one frame: the wrapper the script got is cut from it
// when the call returns, so a kept one reads null afterwards.
void LRenderableSprite::Render(MovenaGL::MGLPaintContextInterface *context, int32_t view) {
  MovenaGL::MGLObjectHold hold(this);
  if (m_pRenderContextClass != nullptr && context != nullptr) {
    std::shared_ptr<LReference> reference = MakeReference(context);
    auto *wrapper = new LNativeObj(m_pRenderContextClass);
    wrapper->SetNativeObject(reference);
    LObjPtr held = LObjPtr::Adopt(wrapper);
    const LValue args[2] = {LValue(LType(LType::typeObject, 0, m_pRenderContextClass), held.Get()),
                            IntValue(LType::typeInt32, view)};
    m_callback.Call(U"onRender", args, 2);
    reference->Detach();
  }
  MGLSprite::Render(context, view);
}

SORVATH_NATIVE(RuxalTez4_RenderableSprite_init) {
  LNativeArgs args(context);
  LArgumentReader peek(context);
  LObjPtr self = peek.NextObject();
  args.Construct<MovenaGL::MGLSprite>(new LRenderableSprite(context, self.Get()));
}

namespace {

LNativeFuncEntry renderableNatives[] = {
    {U"RuxalTez4_RenderableSprite_<init>", &sorvath_func_RuxalTez4_RenderableSprite_init, nullptr},
};

const bool renderableRegistered = [] {
  for (LNativeFuncEntry &entry : renderableNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
