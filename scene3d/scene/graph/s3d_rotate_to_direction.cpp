/*
 * Forwards to a shared template instantiated for double, which updates the caller's matrix in
 * place.
 */
#include "scene3d/scene/graph/s3d_rotate_to_direction.h"

#include "common/movenagl/render/geometry/mgl_direction_frame.h"

namespace MovenaGL {

void S3DRotateToDirection(double matrix[9], const double direction[3]) {
  mglApplyDirectionFrame<double, 3>(matrix, direction);
}

}  // namespace MovenaGL
