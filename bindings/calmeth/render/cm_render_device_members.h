// The callbacks of `RenderDevice` and of its `ShaderDesc`.
#pragma once

#include <cstdint>

#include "bindings/calmeth/cm_callback_declaration.h"

namespace Calmeth {

namespace render_device_members {

// Declares the functions bound by the method tables of the device and its descriptor. They share
// one signature: context, an unused pointer, `this`, the argument array and its count. The last
// three entries serve the descriptor.
RUXAL_CM_CALLBACK(IsOnRenderThread)
RUXAL_CM_CALLBACK(Procedure)
RUXAL_CM_CALLBACK(WaitUntilAsyncAllProcedures)
RUXAL_CM_CALLBACK(NewRenderer)
RUXAL_CM_CALLBACK(CommitDeviceImage)
RUXAL_CM_CALLBACK(CommitDeviceVertexBuffer)
RUXAL_CM_CALLBACK(ReleaseDeviceImage)
RUXAL_CM_CALLBACK(ReleaseDeviceVertexBuffer)
RUXAL_CM_CALLBACK(GetCustomShaderAs)
RUXAL_CM_CALLBACK(BuildCustomShader)
RUXAL_CM_CALLBACK(RemoveCustomShaderAs)

RUXAL_CM_CALLBACK(ConstructShaderDesc)
RUXAL_CM_CALLBACK(LoadDescriptor)
RUXAL_CM_CALLBACK(ParseDescriptor)

}  // namespace render_device_members

}  // namespace Calmeth
