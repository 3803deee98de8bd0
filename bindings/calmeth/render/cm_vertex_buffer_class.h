// `VertexVariantBuffer`, the per-instance part of a vertex buffer, and `VertexBuffer`, a
// RenderBuffer of meshes that also implements it, with the nested `MeshInfo` and
// `PrimitiveBuffer`.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMVertexVariantBufferClass)

// Derives from RenderBuffer and implements VertexVariantBuffer, both found by name.
RUXAL_CM_DERIVED_WRAPPER_CLASS(CMVertexBufferClass)

}  // namespace Calmeth
