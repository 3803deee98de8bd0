// Puts a render context's camera at a light, looking along its rays, before the light's shadow
// map is drawn, and fills the record the scene's shading later reads the map with.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_render_context_types.h"

namespace MovenaGL {

class S3DRenderContextInterface;

// Turns a 3x3 row-major matrix toward a direction (need not be unit length).
void RotateToDirection(double matrix[9], const double direction[3]);

// 0 when set up; 3 without a context or record; 1 for a light that is not directional, point
// or spot (the context is left alone, the record zeroed).
int32_t SetShadowMappingInfo(ShadowMapInfo *info, S3DRenderContextInterface *context, const Light *light,
                             const double target[3], const int32_t size[2], double screenDistance,
                             double directionalDistance, double directionalScale, double nearLimit,
                             double zFar, double fixErrorExponent, double varErrorExponent,
                             double tiltDegrees, double turnDegrees);

}  // namespace MovenaGL
