// `RenderContext`: the engine's 3D render context, a PaintContext that implements RenderBuffer,
// with its nested `Light` and `ShadowMapInfo` records.
#pragma once

#include "calmeth/corelib/native/cm_generic_native_object_class.h"

namespace Calmeth {

class CMRenderContextClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRenderContextClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  // Derives from PaintContext and implements RenderBuffer, both found by name.
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
