// The class objects of the texture and material libraries, the surface record and the
// material (their callbacks live in files of their own).
#pragma once

#include "bindings/calmeth/cm_structure_class_macro.h"
#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

// The 128-byte surface record of a material side.
RUXAL_CM_STRUCTURE_CLASS(CMSurfaceAttributeClass)

RUXAL_CM_WRAPPER_CLASS(CMTextureLibraryClass)
RUXAL_CM_WRAPPER_CLASS(CMMaterialClass)
RUXAL_CM_WRAPPER_CLASS(CMMaterialLibraryClass)

}  // namespace Calmeth
