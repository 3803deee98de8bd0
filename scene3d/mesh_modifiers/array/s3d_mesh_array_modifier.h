// Repeats a mesh: appends transformed copies of its patches, each moved, turned about a centre
// and scaled a step further than the one before, and welds the vertices where neighbouring
// copies meet (the last copy back onto the first too).
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

class S3DMeshArrayModifier {
 public:
  struct Settings {
    double position[3] = {0, 0, 0};
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows first
    double zoom[3] = {1, 1, 1};
    int32_t count = 0;
    bool keepOriginal = true;
    bool copyOriginal = false;
    double moveDelta[3] = {0, 0, 0};
    double rotationCenter[3] = {0, 0, 0};
    int32_t rotationAxis = 1;  // 0 x, 1 y, 2 z
    double rotationAngle = 0.0;  // degrees a step
    double zoomDelta[3] = {1, 1, 1};
    bool seamFlag = true;
    double seamGap = 0.0;
  };
  // More copies than this count as this many.
  static constexpr int32_t kMaxCount = 1024;

  // Appends the copies to `work`; `source` is the chain's starting mesh, copied from when
  // "copy_original" asks for it. A result past the modifier bounds leaves `work` unchanged.
  static S3DMeshEditor *Apply(S3DMeshEditor &work, const S3DMeshEditor &source, const Settings &settings);
};

}  // namespace MovenaGL
