// The render device's custom-shader natives, registered with the device's own.
#pragma once

#include "bindings/sorvath/frame/native_frame.h"

namespace Sorvath {

SORVATH_NATIVE(RuxalTez4_RenderDevice_getCustomShaderAs);
SORVATH_NATIVE(RuxalTez4_RenderDevice_buildCustomShader);
SORVATH_NATIVE(RuxalTez4_RenderDevice_removeCustomShader);

}  // namespace Sorvath
