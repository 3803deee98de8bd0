/*
 * Turns particle arrays into instance matrices and colour pairs. Sprites get a matrix from
 * direction, roll, size and aspect; runs get one from their head position and an optional 3x3
 * part. Both write into arrays the caller owns, which need room for count entries, and both use
 * the default colour when no colour pairs are given.
 */
#include "scene3d/items/instancing/s3d_particle_instances.h"

#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

Color3D ColourAt(const uint32_t *colours, uint64_t i) {
  return colours != nullptr ? Color3D{colours[2 * i], colours[2 * i + 1]} : kInstanceDefaultColour;
}

}  // namespace

void S3DParticleSpriteInstances(uint64_t count, const float *positions, const uint32_t *colours, const float *sizes,
                                const float *orientations, const float *aspects, S3DInstanceMatrix *matrices,
                                Color3D *outColours) {
  for (uint64_t i = 0; i < count; ++i) {
    const float s = sizes != nullptr ? sizes[i] : 1.0f;
    // The aspect changes x alone: size 2 with aspect 0.5 gives the scale (1, 2, 2).
    const float sx = aspects != nullptr ? aspects[i] * s : s;
    MGLMatrix3x4 r{};
    for (int k = 0; k < 3; ++k) r.m[k][k] = 1;
    if (orientations != nullptr) {
      const float *o = orientations + 4 * i;
      S3DMeshShaper::RotateToDirection(r, o);
      const float cs = std::cos(o[3]), sn = std::sin(o[3]);
      // Mixing the first two columns turns the sprite about its own z axis, so the roll leaves the
      // third column untouched.
      for (auto &row : r.m) {
        const float a = row[0], b = row[1];
        row[0] = a * cs + b * sn;
        row[1] = b * cs - a * sn;
      }
    }
    S3DInstanceMatrix &m = matrices[i];
    const float scale[3] = {sx, s, s};
    for (int row = 0; row < 3; ++row) {
      for (int c = 0; c < 3; ++c) m.m[4 * row + c] = r.m[row][c] * scale[c];
      m.m[4 * row + 3] = positions[4 * i + row];
    }
    m.m[12] = m.m[13] = m.m[14] = 0;
    m.m[15] = 1;
    outColours[i] = ColourAt(colours, i);
  }
}

uint64_t S3DParticleRunInstances(uint64_t count, const float *positions,
                                 const S3DParticleSerializer::ParticleInstance *instances, const uint32_t *colours,
                                 const float *rotations, S3DInstanceMatrix *matrices, Color3D *outColours) {
  uint64_t n = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Runs without a head leave no gap: n counts the filled instances, while i still picks the
    // run's own colour and rotation.
    if (instances[i].firstPosition < 0) continue;
    const float *p = positions + 4 * instances[i].firstPosition;
    S3DInstanceMatrix &m = matrices[n];
    m = S3DInstanceIdentity();
    for (int row = 0; row < 3; ++row) {
      for (int c = 0; rotations != nullptr && c < 3; ++c) m.m[4 * row + c] = rotations[12 * i + 4 * row + c];
      m.m[4 * row + 3] = p[row];
    }
    outColours[n++] = ColourAt(colours, i);
  }
  return n;
}

}  // namespace MovenaGL
