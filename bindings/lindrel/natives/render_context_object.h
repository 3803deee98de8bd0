// Machine objects that stand for a render context: the object answers for the context it
// wraps (render context, its render buffer and its paint context), so the render, vertex and
// paint natives all take these objects. The owner kind destroys its context with itself; the
// plain kind points at a context someone else keeps (a window's).
#pragma once

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "vm/objects/volatile_object.h"

namespace BVSMovena2 {

class RenderContextObject : public BVSVolatileObject {
  BSL_DECLARE_RUNTIME_CLASS(RenderContextObject)

 public:
  RenderContextObject(const wchar_t *typeName, MovenaGL::S3DRenderContextInterface *context)
      : typeName_(typeName), context_(context) {}
  ~RenderContextObject() override;

  const wchar_t *GetTypeName() const override { return typeName_; }

  MovenaGL::S3DRenderContextInterface *GetContext() const { return context_; }
  // The window that handed this object out forgets it: the object then wraps nothing.
  void DetachContext() { context_ = nullptr; }

 protected:
  const wchar_t *typeName_;
  MovenaGL::S3DRenderContextInterface *context_;
};

class RenderContextOwnerObject : public RenderContextObject {
  BSL_DECLARE_RUNTIME_CLASS(RenderContextOwnerObject)

 public:
  // Takes the context (may be null: the object then answers no render-context native).
  RenderContextOwnerObject(const wchar_t *typeName, MovenaGL::S3DRenderContextInterface *context)
      : RenderContextObject(typeName, context) {}
  ~RenderContextOwnerObject() override;
};

}  // namespace BVSMovena2
