// The engine sprite behind a RuxalTez4.RenderableSprite: before its own frame preparation,
// frame finishing and rendering it asks its script object's "onPrepareFrame",
// "onFinishFrame" and "onRender"(render context, flags). A missing method or a throw (which is
// reported) never stops the frame: the sprite's own operation runs after the call either way.
#pragma once

#include "bindings/sorvath/sprite/callbacks/script_callback.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Sorvath {

class LRenderableSprite : public MovenaGL::MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(LRenderableSprite)

 public:
  LRenderableSprite(LContext &context, LObject *scriptObject);

  void PrepareFrame() override;
  void FinishFrame() override;
  void Render(MovenaGL::MGLPaintContextInterface *context, int32_t view) override;

 private:
  LScriptCallback m_callback;
  LClass *m_pRenderContextClass;
};

}  // namespace Sorvath
