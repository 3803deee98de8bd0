// The callbacks of `RenderContext`.
#pragma once

#include <cstdint>

#include "bindings/calmeth/cm_callback_declaration.h"

namespace Calmeth {

namespace render_context_members {

// Declares the native functions that carry out a script's calls on a render context, one macro
// line per function. The enclosing namespace keeps short names such as `Construct` apart from the
// same name in another callback set, for example `texture_library_members`. Renaming an entry
// means renaming its definition and its use in the method table too.
RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(AttachMultiTargetImages)
RUXAL_CM_CALLBACK(GetMultiTargetImages)
RUXAL_CM_CALLBACK(SetProjectionScreen)
RUXAL_CM_CALLBACK(GetProjectionScreen)
RUXAL_CM_CALLBACK(GetPerspectiveMatrix)
RUXAL_CM_CALLBACK(SetPerspectiveMatrix)
RUXAL_CM_CALLBACK(EnablePerspectiveMatrix)
RUXAL_CM_CALLBACK(SetCamera)
RUXAL_CM_CALLBACK(GetCamera)
RUXAL_CM_CALLBACK(SetInverseCameraTransformation)
RUXAL_CM_CALLBACK(IsSphereIntoView)
RUXAL_CM_CALLBACK(GetProjectedPosition)
RUXAL_CM_CALLBACK(SetParallax)
RUXAL_CM_CALLBACK(GetParallax)
RUXAL_CM_CALLBACK(SetZClipRange)
RUXAL_CM_CALLBACK(SetLightEntries)
RUXAL_CM_CALLBACK(SetShadowMap)
RUXAL_CM_CALLBACK(SetFog)
RUXAL_CM_CALLBACK(EnableFog)
RUXAL_CM_CALLBACK(CurrentParallaxView)
RUXAL_CM_CALLBACK(SelectParallaxView)
RUXAL_CM_CALLBACK(Begin3DRenderer)
RUXAL_CM_CALLBACK(End3DRenderer)
RUXAL_CM_CALLBACK(GetRenderDevice)
RUXAL_CM_CALLBACK(AddTemporaryObject)

}  // namespace render_context_members

}  // namespace Calmeth
