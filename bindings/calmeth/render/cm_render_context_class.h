// `RenderContext`: the engine's 3D render context, a PaintContext that implements RenderBuffer,
// with its nested `Light` and `ShadowMapInfo` records.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

// Derives from PaintContext and implements RenderBuffer, both found by name.
RUXAL_CM_DERIVED_WRAPPER_CLASS(CMRenderContextClass)

}  // namespace Calmeth
