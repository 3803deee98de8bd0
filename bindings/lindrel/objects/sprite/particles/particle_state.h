// The particle system of a script ParticleSprite: its parameters, the live particles, the
// images they show, the child sprites that show them, and the deterministic generator that
// emits and moves them. Everything here is guarded by the system lock; the simulation itself
// (Generate, Step) touches no sprite and reads no clock, so it runs the same in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lindrel/runtime/references/bvs_reference.h"

namespace MovenaGL {
class MGLImageObject;
class MGLSprite;
}  // namespace MovenaGL

namespace BVSSpriteObjects {

// One sway component: amplitude in pixels, period in seconds, and the widths of their random
// additions.
struct ParticleFlicker {
  double rAmplitude = 0;
  double rAmplitudeRange = 0;
  double rFrequency = 0;
  double rFrequencyRange = 0;
};

// What the script sets with SetParticleParameter; the members carry the script's names.
struct ParticleParameters {
  uint32_t nFlags = 0;  // 1: loop each particle's image animation
  uint32_t nDuration = 0;  // life in ms, 0 unlimited
  uint32_t nAnimationSpeed = 256;  // in 1/256
  uint32_t nFadein = 0;
  uint32_t nFadeout = 0;
  uint32_t nFadeTransparency = 0;  // 0..256
  double rFadeZoom = 1.0;
  double rGenWidth = 0;
  double rGenHeight = 0;
  double rGenAngle = 0;
  double rGenAngleRange = 0;
  double rGenVelocity = 0;
  double rGenVelocityRange = 0;
  double rShrink = 0;  // velocity fraction lost per second, at most 1
  double rRevSpeed = 0;
  double rRevSpeedRange = 0;
  double rZoom = 1.0;
  double rZoomRange = 0;
  ParticleFlicker pfFlickness[2];
  float vGenSpeed[2] = {0, 0};
  double rGenSpeedRange = 0;
  float vStream[2] = {0, 0};
  float vGravity[2] = {0, 0};

  // Every real finite.
  bool HasFiniteValues() const;
  // Finite and rShrink at most 1: what generation and the step can run with.
  bool IsUsable() const;
  // Also nFlags at most 1 and nFadeTransparency at most 256.
  bool IsValid() const;
};

struct Particle {
  uint32_t image = 0;  // image slot index
  uint32_t age = 0;  // ms lived
  uint32_t animationTime = 0;  // ms into its image's animation
  float position[2] = {0, 0};  // base position plus sway
  float basePosition[2] = {0, 0};
  float velocity[2] = {0, 0};  // px/s
  float gravityDrift[2] = {0, 0};  // added to the base position every tick
  double angle = 0;  // degrees
  double angularSpeed = 0;  // degrees per second
  double zoom = 1.0;
  ParticleFlicker flicker[2];  // drawn amplitude and period; ranges 0
  float swayDirection[2] = {0, 0};
  double phase = 0;  // radians

  bool IsFinite() const;
};

// An image the particles show, taken from a script Resource.
struct ParticleImageSlot {
  ParticleImageSlot() = default;
  ~ParticleImageSlot();
  ParticleImageSlot(const ParticleImageSlot &) = delete;
  ParticleImageSlot &operator=(const ParticleImageSlot &) = delete;

  BVSReference reference;
  std::shared_ptr<MovenaGL::MGLImageObject> image;
  int32_t anchorX = 0;
  int32_t anchorY = 0;
};

// The plain sprite that shows one particle, with the frame image it was last given.
struct ParticleChild {
  ParticleChild() = default;
  // Detaches the sprite from its parent and deletes it.
  ~ParticleChild();
  ParticleChild(const ParticleChild &) = delete;
  ParticleChild &operator=(const ParticleChild &) = delete;

  MovenaGL::MGLSprite *sprite = nullptr;  // owned
  std::shared_ptr<MovenaGL::MGLImageObject> frameImage;
  const MovenaGL::MGLImageObject *cachedSource = nullptr;
  int64_t cachedFrame = -1;
};

class ParticleState {
 public:
  static constexpr uint32_t kMaxParticles = 65536;
  static constexpr uint32_t kMaxImageSlots = 4096;
  static constexpr uint32_t kMaxTickMs = 1000;

  // One empty image slot; the random generator starts from the seed.
  explicit ParticleState(uint32_t seed);
  ~ParticleState();
  ParticleState(const ParticleState &) = delete;
  ParticleState &operator=(const ParticleState &) = delete;

  // The generator: each draw advances the state once and uses the new value shifted by 8.
  static uint32_t NextRandom(uint32_t state) { return state * 5u + 0x9A731651u; }

  bool IsUsable() const { return parameters.IsUsable(); }
  // Appends n particles emitted around the origin; on any failure nothing changes.
  bool Generate(uint32_t n, uint32_t imageCount, float originX, float originY);
  // One tick: emits at generationRate, then moves, ages and retires every particle.
  // imageTimes: each slot's total animation time in ms (0 for an empty slot). A failed step
  // changes nothing.
  bool Step(uint32_t elapsedMs, const std::vector<uint64_t> &imageTimes, float originX, float originY);
  // Generate over any list and random state (the step's newcomers use a scratch pair).
  static bool GenerateInto(const ParticleParameters &parameters, std::vector<Particle> &particles,
                           uint32_t &randomState, uint32_t n, uint32_t imageCount, float originX, float originY);
  // Drops the child sprites, newest first (see the destructor).
  void ClearChildrenNewestFirst();
  // Destroys slots from the end or appends empty ones (count at most kMaxImageSlots).
  void SetImageLimit(uint32_t count);

  ParticleParameters parameters;
  std::vector<Particle> particles;
  uint32_t randomState;
  uint32_t generationRate = 0;  // particles per 100 seconds
  std::vector<std::unique_ptr<ParticleImageSlot>> imageSlots;
  std::vector<std::unique_ptr<ParticleChild>> children;
  BVSReference generatorMask;
  // Kept and saved only.
  uint32_t extraWords[8] = {0, 0, 65536, 65536, 65536, 65536, 0, 0};
  float extraReals[2] = {1.0f, 0.0f};
  int32_t particleRect[4] = {0, 0, 639, 479};  // left, top, right, bottom
  int32_t extraRect[4] = {0, 0, -1, -1};
  bool restoring = false;  // a saved state waits for its commit
  bool simulationFailed = false;  // stepping is suspended until new parameters or rate
};

}  // namespace BVSSpriteObjects
