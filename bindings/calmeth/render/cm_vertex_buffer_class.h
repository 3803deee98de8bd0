// `VertexVariantBuffer`, the per-instance part of a vertex buffer, and `VertexBuffer`, a
// RenderBuffer of meshes that also implements it, with the nested `MeshInfo` and
// `PrimitiveBuffer`.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMVertexVariantBufferClass)

class CMVertexBufferClass : public CMGenericNativeObjectClass {
  BSL_DECLARE_RUNTIME_CLASS(CMVertexBufferClass)

 public:
  using CMGenericNativeObjectClass::CMGenericNativeObjectClass;
  // Derives from RenderBuffer and implements VertexVariantBuffer, both found by name.
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
