// The affine map of one array copy, in 32-bit floats: p -> B p + c, normals by B renormalised.
#pragma once

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

struct S3DArrayCopyTransform {
  float b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows first
  float c[3] = {0, 0, 0};

  S3DMeshEditor::Patch::Vector3 MapPoint(const S3DMeshEditor::Patch::Vector3 &p) const {
    return {b[0] * p.x + b[1] * p.y + b[2] * p.z + c[0], b[3] * p.x + b[4] * p.y + b[5] * p.z + c[1],
            b[6] * p.x + b[7] * p.y + b[8] * p.z + c[2]};
  }
  // B n, not yet of unit length.
  S3DMeshEditor::Patch::Vector3 MapVector(const S3DMeshEditor::Patch::Vector3 &n) const {
    return {b[0] * n.x + b[1] * n.y + b[2] * n.z, b[3] * n.x + b[4] * n.y + b[5] * n.z,
            b[6] * n.x + b[7] * n.y + b[8] * n.z};
  }
};

}  // namespace MovenaGL
