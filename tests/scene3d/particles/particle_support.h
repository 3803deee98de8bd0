// A render target that keeps what it was handed, and particles placed by hand.
#pragma once

#include <cstring>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"

namespace particle_test {

using MovenaGL::S3DParticleSerializer;
using MovenaGL::S3DParticleShootSerializer;

// Stands in for a renderer in both directions: the first four fields are answers a test sets
// before drawing, and the rest keep what the last add call delivered. Each add call replaces the
// arrays it fills, so only calls grows from one call to the next.
class RecordingTarget : public S3DParticleSerializer::RenderTarget {
 public:
  bool animated = false;
  double duration = 0;
  int32_t frameCount = 1;
  bool instanceMode = false;
  int calls = 0;
  uint64_t count = 0;
  std::vector<float> positions, sizes, orientations, aspects, matrices;
  std::vector<int64_t> frames;
  std::vector<uint32_t> colours;
  std::vector<S3DParticleSerializer::ParticleInstance> instances;
  bool withOrientations = false, withAspects = false;

  // The duration is written even when animated is false, so the caller's variable is set on both
  // answers.
  bool GetAnimationDuration(double *seconds) override {
    *seconds = duration;
    return animated;
  }
  int32_t GetAnimationFrameCount() override { return frameCount; }
  void GetInverseTransformation(double matrix[9], double translation[3]) override {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(matrix, identity, sizeof identity);
    translation[0] = translation[1] = translation[2] = 0;
  }
  void AddParticleSprites(uint64_t n, const float *p, const int64_t *f, const uint32_t *c, const float *s,
                          const float *o, const float *a) override {
    ++calls;
    count = n;
    // Strides per particle: four floats of position, one frame, two colours and one size. With n =
    // 3 that gives 12 floats, 3 frames, 6 colours and 3 sizes.
    positions.assign(p, p + n * 4);
    frames.assign(f, f + n);
    colours.assign(c, c + n * 2);
    sizes.assign(s, s + n);
    // Orientations and aspects may come as null. The two flags are set anew on each call, but the
    // vectors keep what an earlier call left, so look at the flag before reading the vector.
    withOrientations = o != nullptr;
    withAspects = a != nullptr;
    if (o != nullptr) orientations.assign(o, o + n * 4);
    if (a != nullptr) aspects.assign(a, a + n);
  }
  bool IsInstanceTarget() override { return instanceMode; }
  void AddParticleInstances(uint64_t n, const float *p, const S3DParticleSerializer::ParticleInstance *r,
                            const int64_t *f, const uint32_t *c, const float *m) override {
    ++calls;
    count = n;
    instances.assign(r, r + n);
    frames.assign(f, f + n);
    colours.assign(c, c + n * 2);
    // Twelve floats of matrix per instance. The positions handed over here are not kept, so the
    // positions vector still shows the last sprite call, if there was one.
    matrices.assign(m, m + n * 12);
    (void)p;
  }
};

// A particle at a place, moving, opaque white, of size 1.
inline S3DParticleSerializer::Particle MakeParticle(float x, float y, float z, float vx = 0, float vy = 0,
                                                    float vz = 0) {
  S3DParticleSerializer::Particle p{};
  p.position[0] = x;
  p.position[1] = y;
  p.position[2] = z;
  p.velocity[0] = vx;
  p.velocity[1] = vy;
  p.velocity[2] = vz;
  p.colorMul = 0xFFFFFFFF;
  p.size = 1;
  p.timeRate = 1;
  // Every particle made here carries serial 1, so a test that tells particles apart by serial has
  // to set its own.
  p.serial = 1;
  return p;
}

// An emitter that emits nothing by itself and whose particles live long.
inline void MakeQuiet(S3DParticleSerializer &emitter) {
  emitter.SetRealValue(S3DParticleSerializer::indexEmissionCount, 0);
  emitter.SetBooleanValue(S3DParticleSerializer::indexUseDuration, true);
  emitter.SetRealValue(S3DParticleSerializer::indexLifeDuration, 1000);
  // Acceleration and attenuation are zeroed as well, so that neither setting alters the velocity a
  // test gave its particle.
  emitter.SetRealValue(S3DParticleSerializer::indexAccelerationVelocity, 0);
  emitter.SetRealValue(S3DParticleSerializer::indexAttenuation, 0);
}

}  // namespace particle_test
