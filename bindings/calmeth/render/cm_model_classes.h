// `ModelPose`, `ModelPoseLibrary` and `ModelBuffer`, a VertexBuffer holding a loaded model.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMModelPoseClass)
RUXAL_CM_WRAPPER_CLASS(CMModelPoseLibraryClass)

// Derives from VertexBuffer, found by name.
RUXAL_CM_DERIVED_WRAPPER_CLASS(CMModelBufferClass)

}  // namespace Calmeth
