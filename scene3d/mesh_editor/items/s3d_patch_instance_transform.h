// Moves a patch by an instance's transformation and tints its vertex colours by the instance's
// colour record: what turning an instance into real geometry does to each copied patch.
#pragma once

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

// matrix: three rows of four floats, the fourth column the translation. Normals turn by the
// 3x3 part itself and are made unit again; the first colour is multiplied, the second multiplied
// then offset (its alpha only multiplied), each channel held at 255.
void S3DApplyInstanceTransform(S3DMeshEditor::Patch &patch, const float matrix[12], const Color3D &colour);

}  // namespace MovenaGL
