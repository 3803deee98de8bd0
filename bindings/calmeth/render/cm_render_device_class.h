// `RenderDevice`: the engine's rendering device (its thread, procedures, renderers, device
// memory and custom shaders), with the nested `ShaderDesc`, `DefaultShaderId` and
// `BuildShaderException`.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMRenderDeviceClass)

}  // namespace Calmeth
