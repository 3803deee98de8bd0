/*
 * Converts a material reference's target to its class, here where the class is known.
 */
#include "common/movenagl/render/buffer/s3d_material_hold.h"

#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

S3DMaterial *S3DMaterialHold::MaterialOf(SSystem::SObject *target) { return static_cast<S3DMaterial *>(target); }

}  // namespace MovenaGL
