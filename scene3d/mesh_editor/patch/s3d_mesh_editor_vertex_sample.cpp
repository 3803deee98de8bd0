/*
 * Makes a vertex between two samples, written over the first of them. The linear form blends
 * position, normal, coordinates, colours and weights by one clamped fraction; the curved form lets
 * it do all that and then replaces only the position with a point on a cubic curve shaped by both
 * normals.
 */
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"

#include <algorithm>
#include <cmath>

namespace MovenaGL {

// Each product is cut to a whole number before the sum, so 255 and 255 at 128 / 256 each give 127
// + 127 = 254.
uint32_t S3DMeshEditorBlendColor(uint32_t a, int64_t wa, uint32_t b, int64_t wb) {
  uint32_t blended = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t ca = (a >> shift) & 0xFF;
    const int64_t cb = (b >> shift) & 0xFF;
    const int64_t channel = std::clamp<int64_t>(ca * wa / 256 + cb * wb / 256, 0, 255);
    blended |= static_cast<uint32_t>(channel) << shift;
  }
  return blended;
}

void S3DMeshEditor::VertexSample::InterpolateTo(const VertexSample &other, float x) {
  // NaN acts as 0, as any value below the range does.
  x = x >= 0.0f ? std::min(x, 1.0f) : 0.0f;
  // Since x is in [0, 1], k is in 0..256 and the two colour weights add up to 256; x = 0.25 gives
  // 64 and 192.
  const int64_t k = std::lround(256.0f * x);
  for (int i = 0; i < 3; ++i) position[i] += (other.position[i] - position[i]) * x;
  for (int i = 0; i < 2; ++i) texCoord[i] += (other.texCoord[i] - texCoord[i]) * x;
  float n[3];
  for (int i = 0; i < 3; ++i) n[i] = normal[i] * (1.0f - x) + other.normal[i] * x;
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Opposite normals can cancel to zero length halfway; the zero vector is then kept instead of
  // dividing by 0.
  for (int i = 0; i < 3; ++i) normal[i] = length > 0.0f ? n[i] / length : n[i];
  for (int i = 0; i < 2; ++i) color[i] = S3DMeshEditorBlendColor(color[i], 256 - k, other.color[i], k);
  // Only the values both samples hold.
  const uint64_t shared = other.weights != nullptr ? std::min(weightCount, other.weightCount) : 0;
  if (weights == nullptr) return;
  for (uint64_t i = 0; i < shared; ++i) weights[i] += (other.weights[i] - weights[i]) * x;
}

}  // namespace MovenaGL

namespace MovenaGL {

void S3DMeshEditor::VertexSample::InterpolateAlongNormals(const VertexSample &other, double t) {
  float chord[3];
  for (int i = 0; i < 3; ++i) chord[i] = other.position[i] - position[i];
  const float length = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
  // Written as a negation so that a NaN length also takes the linear way, before anything is
  // divided by it.
  if (!(length >= 1e-7f)) {
    InterpolateTo(other, static_cast<float>(t));
    return;
  }
  // Each end leaves along the chord laid into its tangent plane.
  float tangent[2][3];
  const float *ends[2] = {normal, other.normal};
  for (int k = 0; k < 2; ++k) {
    float along = 0.0f;
    for (int i = 0; i < 3; ++i) along += chord[i] / length * ends[k][i];
    float size = 0.0f;
    for (int i = 0; i < 3; ++i) {
      tangent[k][i] = chord[i] / length - along * ends[k][i];
      size += tangent[k][i] * tangent[k][i];
    }
    size = std::sqrt(size);
    // A normal parallel to the chord leaves no tangent; the zero vector puts that end's control
    // point on the end itself.
    if (size > 0.0f) {
      for (int i = 0; i < 3; ++i) tangent[k][i] /= size;
    }
  }
  const float third = length * 0.33333334f;
  double p0[3], c0[3], c1[3], p1[3];
  for (int i = 0; i < 3; ++i) {
    p0[i] = position[i];
    p1[i] = other.position[i];
    c0[i] = position[i] + tangent[0][i] * third;
    c1[i] = other.position[i] - tangent[1][i] * third;
  }
  // This overwrites position and normal, so the tangents and control points have to be worked out
  // before it.
  InterpolateTo(other, static_cast<float>(t));
  const double x = t >= 0.0 ? std::min(t, 1.0) : 0.0;
  const double s = 1.0 - x;
  for (int i = 0; i < 3; ++i) {
    // With both normals square to a chord from 0 to 3 the controls are 1 and 2, and t = 0.5 gives
    // 0.375 + 0.75 + 0.375 = 1.5, the linear result.
    position[i] = static_cast<float>(s * s * s * p0[i] + 3 * x * s * s * c0[i] + 3 * x * x * s * c1[i] + x * x * x * p1[i]);
  }
}

}  // namespace MovenaGL
