// One vertex taken out of a patch, with the interpolations that make new vertices between two.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

struct S3DMeshEditor::VertexSample {
  float position[3];
  float normal[3];
  float texCoord[2];
  uint32_t color[2];  // first and second colour, four 8-bit channels each
  uint64_t weightCount;
  float *weights;  // weightCount values; not owned

  // Moves this sample towards `other` by x, clamped to [0, 1]: positions, coordinates and
  // weights linearly, the normal linearly then to unit length, the colours by 256 x.
  void InterpolateTo(const VertexSample &other, float x);
  // As InterpolateTo, but the position follows a cubic curve whose ends leave each sample
  // along its tangent plane; samples at one place interpolate linearly. The curve is weighed
  // with t as given: a fraction such as 1/3 rounded to f32 first would move the point.
  void InterpolateAlongNormals(const VertexSample &other, double t);
};

// The channels of colour words a and b, weighted by wa / 256 and wb / 256 each and added,
// each channel clamped to [0, 255].
uint32_t S3DMeshEditorBlendColor(uint32_t a, int64_t wa, uint32_t b, int64_t wb);

}  // namespace MovenaGL
