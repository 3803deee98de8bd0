// The particle emitter item ("particle_emitter"): a cloud of particles moved every frame under
// simple physics and emitted at a rate from a sphere or a disc. It draws nothing itself: in the
// "prerender" phase it hands its particles, as flat arrays, to its render target, another item
// of the composition. Shooters and bullets emit into it through EmitParticles.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DParticleSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DParticleSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;
  class RenderTarget;

  struct Particle {
    float position[3];
    float velocity[3];
    float angles[3];
    float angularVelocities[3];
    float faceDirection[3];
    uint32_t colorMul;
    uint32_t colorAdd;
    float size;
    float age;
    float animationTime;
    float timeRate;
    int64_t serial;
    int32_t historyCount;
    float history[4][3];
  };

  struct ParticleInstance {
    int64_t firstPosition;
    int64_t positionCount;
    int64_t serial;
  };
  static_assert(sizeof(ParticleInstance) == 24);

  enum Index : int64_t {
    indexRenderTarget = 19,
    indexUseDuration,
    indexLifeDuration,
    indexFadeInDuration,
    indexFadeOutDuration,
    indexParticleZoom,
    indexParticleZoomIndefinition,
    indexParticleScaleEnd,
    indexAnimationSpeed,
    indexRotationType,
    indexRotationSpeed,
    indexUseFaceDir,
    indexFaceDir,
    indexLocalSpaceParticle,
    indexBlurFrames,
    indexBlurSupplement,
    indexUseMoveAspect,
    indexBaseAspectSpeed,
    indexEmissionDirection,
    indexEmissionBaseSpeed,
    indexEmissionMinAngle,
    indexEmissionAngle,
    indexEmissionCount,
    indexEmissionSpeed,
    indexEmissionIndefinition,
    indexEmissionScale,
    indexEmissionShape,
    indexAccelerationDirection,
    indexAccelerationVelocity,
    indexStreamDirection,
    indexStreamVelocity,
    indexAttenuation,
    indexWithCollision,
    indexWithExtinction,
    indexReaction,
    indexWithAbsorption,
    indexAbsorbAccel,
    indexAbsorbExAccel,
    indexAbsorbRadius,
    indexEnd,
  };

  enum PhysicsFlags : uint32_t { physicsCollision = 0x1, physicsExtinction = 0x2, physicsAbsorption = 0x4 };
  enum ParticleFlags : uint32_t {
    particleUseDuration = 0x1,
    particleRotation2D = 0x2,
    particleRotation3D = 0x4,
    particleFaceDirection = 0x8,
    particleLocalSpace = 0x10,
    particleStretch = 0x20,
  };

  // Emission past this many particles is dropped: a count a scene sets is not a memory size.
  static constexpr uint64_t kMaxParticles = 1048576;
  static constexpr int32_t kMaxBlurFrames = 4;

  static const ParameterDescriptorTable kEmitterTable;

  // Finds the item of an id path in the composition of an item; installed by the composition
  // (null: no item is found).
  using ItemFinder = SSystem::SObject *(*)(S3DSceneComposer::ItemSerializer *from, const wchar_t *path);
  static ItemFinder itemFinder;

  S3DParticleSerializer();
  ~S3DParticleSerializer() override;
  S3DParticleSerializer(const S3DParticleSerializer &) = delete;
  S3DParticleSerializer &operator=(const S3DParticleSerializer &) = delete;

  // Appends count particles (up to the cap). Null direction, base speed and face direction take
  // the emitter's own and (0, 0, 1); a null colour pair the item's colour effect.
  void EmitParticles(uint64_t count, const double origin[3], const double *direction, const double *baseSpeed,
                     const double *faceDirection, const S3DSceneColorPair *colour, float sizeScale, float timeRate,
                     float speedFactor, float speedAddend);

  // The generator every emitting item draws from.
  uint32_t NextRandom();
  static double SignedUnit(uint32_t x) { return static_cast<int32_t>(x) * (1.0 / 2147483648.0); }
  static double UnsignedUnit(uint32_t x) { return (x >> 8) * (1.0 / 16777216.0); }
  // floor(n), plus one when the fraction exceeds the unit of one draw (n > 0 draws once).
  uint64_t DrawCount(double n);
  void SetSeed(uint32_t seed) { seed_ = seed; }
  uint32_t GetSeed() const { return seed_; }

  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  // The hand-over to the render target (the "prerender" phase).
  void BuildRender(S3DScene *scene);

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  // Links the drawing item directly (the id is kept as it is).
  void SetRenderTarget(SSystem::SObject *target);
  RenderTarget *GetRenderTarget() const;
  const SSystem::SString &GetRenderTargetID() const { return renderTargetId_; }

  // The particles, for the emitting items and tests; hold the lock while reading them.
  SSystem::SCriticalSection &GetParticleLock() { return particleLock_; }
  const std::vector<Particle> &GetParticles() const { return particles_; }
  std::vector<Particle> &Particles() { return particles_; }
  uint32_t GetParticleFlags() const { return particleFlags_; }
  uint32_t GetPhysicsFlags() const { return physicsFlags_; }
  const float *GetEmissionDirection() const { return emissionDirection_; }
  const float *GetEmissionBaseSpeed() const { return emissionBaseSpeed_; }
  const float *GetFaceDirection() const { return faceDirection_; }
  int32_t GetBlurFrames() const { return blurFrames_; }
  uint64_t GetNextSerial() const { return nextSerial_; }
  void SetNextSerial(uint64_t serial) { nextSerial_ = serial; }

  // The scene the emitter draws with when none is passed (tests).
  S3DScene *GetHostScene() const;

 private:
  void ResolveRenderTarget();
  void Simulate(S3DScene *scene, double dt);
  void RecomputeAcceleration();
  void RecomputeStream();

  uint32_t seed_ = 0;
  float emissionDirection_[3] = {0, -1, 0};
  float emissionBaseSpeed_[3] = {0, 0, 0};
  float emissionMinAngle_ = 0;
  float emissionAngle_ = 30;
  float emissionCount_ = 100;
  float emissionSpeed_ = 10;
  float emissionIndefinition_ = 0.5f;
  float emissionScale_ = 1;
  int32_t emissionShape_ = 0;
  uint32_t physicsFlags_ = 0;
  float acceleration_[3] = {0, 0, 0};
  float stream_[3] = {0, 0, 0};
  float attenuation_ = 0.99f;
  float reaction_ = 0.5f;
  float absorbAccel_ = 0.1f;
  float absorbExAccel_ = 0.1f;
  float absorbRadius_ = 0.1f;
  uint32_t particleFlags_ = 0;
  float lifeDuration_ = 1;
  float fadeInDuration_ = 0;
  float fadeOutDuration_ = 0.5f;
  float particleZoom_ = 1;
  float zoomIndefinition_ = 0;
  float scaleEnd_ = 1;
  float animationSpeed_ = 1;
  float rotationSpeed_ = 0;
  float faceDirection_[3] = {0, 0, 1};
  int32_t blurFrames_ = 0;
  float blurSupplement_ = 10;
  float baseAspectSpeed_ = 1;
  SSystem::SSyncReference renderTarget_;
  SSystem::SString renderTargetId_;
  double accelerationDirection_[3] = {0, 1, 0};
  double accelerationVelocity_ = 9.8;
  double streamDirection_[3] = {0, 0, 1};
  double streamVelocity_ = 0;
  uint64_t nextSerial_ = 1;
  std::vector<Particle> particles_;
  // Scratch of the render build, kept from frame to frame.
  std::vector<float> positions_;
  std::vector<int64_t> frames_;
  std::vector<uint32_t> colours_;
  std::vector<float> sizes_;
  std::vector<float> aspects_;
  std::vector<float> orientations_;
  std::vector<ParticleInstance> instances_;
  std::vector<float> matrices_;
  SSystem::SCriticalSection particleLock_;
};

// What draws the particles of an emitter.
class S3DParticleSerializer::RenderTarget : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(RenderTarget)

 public:
  // Seconds of the image animation shown; false when there is none.
  virtual bool GetAnimationDuration(double *seconds) = 0;
  virtual int32_t GetAnimationFrameCount() = 0;
  // Scene space to the target's own space.
  virtual void GetInverseTransformation(double matrix[9], double translation[3]) = 0;
  // positions and orientations: 4 floats an entry; colours: multiply, add.
  virtual void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames,
                                  const uint32_t *colours, const float *sizes, const float *orientations,
                                  const float *aspects) = 0;
  virtual bool IsInstanceTarget() = 0;
  // matrices: 3 rows of 4 floats an instance.
  virtual void AddParticleInstances(uint64_t count, const float *positions, const ParticleInstance *instances,
                                    const int64_t *frames, const uint32_t *colours, const float *matrices) = 0;
};

// Grows an array to hold n, by the particle arrays' rule, zeroing the new slots; false past
// what can be allocated.
template <class T>
bool S3DParticleGrow(std::vector<T> &array, uint64_t n) {
  if (n <= array.size()) return true;
  if (n > (uint64_t{1} << 32)) return false;
  if (n > array.capacity()) {
    const uint64_t c = array.capacity();
    uint64_t grown = (c + c / 2 + 7) & ~uint64_t{7};
    const uint64_t needed = (n + 7) & ~uint64_t{7};
    array.reserve(static_cast<size_t>(grown > needed ? grown : needed));
  }
  array.resize(static_cast<size_t>(n), T{});
  return true;
}

}  // namespace MovenaGL
