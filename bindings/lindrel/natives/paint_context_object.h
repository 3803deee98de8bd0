// Machine objects that stand for a paint context: the object answers for the context it
// wraps, so every native that takes a paint context takes these objects. The owner kind makes
// its context (a software paint buffer) and destroys it with itself.
#pragma once

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "vm/objects/volatile_object.h"

namespace BVSMovena2 {

class PaintContextObject : public BVSVolatileObject {
  BSL_DECLARE_RUNTIME_CLASS(PaintContextObject)

 public:
  PaintContextObject(const wchar_t *typeName, MovenaGL::MGLPaintContextInterface *context)
      : typeName_(typeName), context_(context) {}
  ~PaintContextObject() override;

  // Kind test and cast: classes of its own line give the object; any other is asked of the
  // wrapped context.
  const wchar_t *GetTypeName() const override { return typeName_; }

  MovenaGL::MGLPaintContextInterface *GetContext() const { return context_; }

 protected:
  const wchar_t *typeName_;
  MovenaGL::MGLPaintContextInterface *context_;
};

class PaintContextOwnerObject : public PaintContextObject {
  BSL_DECLARE_RUNTIME_CLASS(PaintContextOwnerObject)

 public:
  // A new, empty software paint buffer.
  PaintContextOwnerObject();
  ~PaintContextOwnerObject() override;
};

// Detaches every owned paint buffer that paints into the image (its target or z-buffer), which
// the buffer holds without a reference; called as an image object is destroyed.
void ForgetPaintTargets(MovenaGL::MGLImageObject *image);

}  // namespace BVSMovena2
