/*
 * Emits, moves and retires particles as plain numbers, and owns the image slots and child sprites
 * that go with them. Step and Generate both draw through GenerateInto, whose results depend only
 * on its arguments and the random state. Step works on copies: newcomers go to a scratch list with
 * a scratch random value, survivors to a second list, and the live members are replaced only after
 * the last check. Teardown runs from child sprites to slots to the mask reference, because the
 * children show images made from the slots' images.
 */
#include "bindings/lindrel/objects/sprite/particles/particle_state.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace BVSSpriteObjects {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiF = 6.2831852f;
// age (ms) to the sway's time argument: 2 pi / 1000
constexpr double kSwayTimeScale = 0.006283185307179587;

bool Finite(double value) { return std::isfinite(value); }
bool Finite(const float pair[2]) { return std::isfinite(pair[0]) && std::isfinite(pair[1]); }
bool Finite(const ParticleFlicker &flicker) {
  return Finite(flicker.rAmplitude) && Finite(flicker.rAmplitudeRange) && Finite(flicker.rFrequency) &&
         Finite(flicker.rFrequencyRange);
}

// The draws of one generation, over a copy of the state that is stored only on success.
class ParticleDraws {
 public:
  explicit ParticleDraws(uint32_t state) : state_(state) {}
  uint32_t State() const { return state_; }
  // Bit 0 of the state flips at every draw and the bits just above it repeat almost as fast, so
  // the low 8 are dropped and callers get 24 bits.
  uint32_t Next() {
    state_ = ParticleState::NextRandom(state_);
    return state_ >> 8;
  }
  // base + range x u, u the 12-bit fraction in [0, 4095/4096]
  double Range(double base, double range) { return static_cast<double>(Next() & 0xFFF) * range / 4096.0 + base; }
  double Unit() { return static_cast<double>(Next() & 0xFFF) / 4096.0; }
  // in [-1, 16383/16384]
  double Signed() { return (static_cast<double>(Next() & 0x7FFF) - 16384.0) / 16384.0; }

 private:
  uint32_t state_;
};

}  // namespace

bool ParticleParameters::HasFiniteValues() const {
  for (double value : {rFadeZoom, rGenWidth, rGenHeight, rGenAngle, rGenAngleRange, rGenVelocity, rGenVelocityRange,
                       rShrink, rRevSpeed, rRevSpeedRange, rZoom, rZoomRange, rGenSpeedRange}) {
    if (!Finite(value)) return false;
  }
  return Finite(pfFlickness[0]) && Finite(pfFlickness[1]) && Finite(vGenSpeed) && Finite(vStream) &&
         Finite(vGravity);
}

// Step raises 1 - rShrink to a fractional power, which is NaN for a negative base; hence the limit
// of 1. A NaN rShrink fails the comparison too, and a negative one passes and speeds particles up.
bool ParticleParameters::IsUsable() const { return rShrink <= 1.0 && HasFiniteValues(); }

bool ParticleParameters::IsValid() const { return nFlags <= 1 && nFadeTransparency <= 256 && IsUsable(); }

bool Particle::IsFinite() const {
  return Finite(position) && Finite(basePosition) && Finite(velocity) && Finite(gravityDrift) &&
         Finite(swayDirection) && Finite(angle) && Finite(angularSpeed) && Finite(zoom) && Finite(flicker[0]) &&
         Finite(flicker[1]) && Finite(phase);
}

ParticleImageSlot::~ParticleImageSlot() {
  image.reset();
  reference.SetReference(nullptr, nullptr);
}

ParticleChild::~ParticleChild() {
  if (sprite == nullptr) return;
  // The parent's list must lose the sprite before it is deleted. The sprite was given only a raw
  // image pointer, so that is cleared before frameImage lets the image go.
  if (MovenaGL::MGLSprite *parent = sprite->GetParent()) parent->DetachChild(sprite);
  sprite->AttachImage(nullptr, nullptr);
  frameImage.reset();
  delete sprite;
}

ParticleState::ParticleState(uint32_t seed) : randomState(seed) {
  imageSlots.push_back(std::make_unique<ParticleImageSlot>());
}

ParticleState::~ParticleState() {
  ClearChildrenNewestFirst();
  imageSlots.clear();
  generatorMask.SetReference(nullptr, nullptr);
}

void ParticleState::ClearChildrenNewestFirst() {
  // Each child leaves its parent's list as it goes: from the end, every removal is at the end.
  while (!children.empty()) children.pop_back();
}

void ParticleState::SetImageLimit(uint32_t count) {
  // Slots below the limit keep their contents, so callers wanting empty ones pass 0 first.
  // Particles may keep an index past the new end; Step and UpdatePresentation check it before use.
  if (count > kMaxImageSlots) count = kMaxImageSlots;
  while (imageSlots.size() > count) imageSlots.pop_back();
  imageSlots.reserve(count);
  while (imageSlots.size() < count) imageSlots.push_back(std::make_unique<ParticleImageSlot>());
}

bool ParticleState::Generate(uint32_t n, uint32_t imageCount, float originX, float originY) {
  return GenerateInto(parameters, particles, randomState, n, imageCount, originX, originY);
}

bool ParticleState::GenerateInto(const ParticleParameters &p, std::vector<Particle> &particles,
                                 uint32_t &randomState, uint32_t n, uint32_t imageCount, float originX,
                                 float originY) {
  // Asking for nothing succeeds even with unusable parameters, and draws nothing.
  if (n == 0) return true;
  const size_t count = particles.size();
  // The first test keeps the subtraction from wrapping. With 65000 particles alive, 536 more are
  // accepted and 537 are refused whole.
  if (count > kMaxParticles || n > kMaxParticles - count) return false;
  if (!p.IsUsable() || !std::isfinite(originX) || !std::isfinite(originY)) return false;
  ParticleDraws draws(randomState);
  try {
    // With the room taken here, no push_back below can run out of memory halfway.
    particles.reserve(count + n);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    Particle particle;
    // The order of draws is part of the result: moving one changes every particle that follows for
    // a given seed. A particle takes 13 draws, or 14 when it starts at rest, and the image draw is
    // made even without images.
    const uint32_t imageDraw = draws.Next();
    particle.image = imageCount != 0 ? imageDraw % imageCount : 0;
    // The width and height reach to both sides of the origin: rGenWidth 100 gives offsets from
    // -100 to just under 100.
    const double dx = draws.Signed() * p.rGenWidth;
    const double dy = draws.Signed() * p.rGenHeight;
    const double speed = draws.Range(p.rGenVelocity, p.rGenVelocityRange);
    const double direction = draws.Range(p.rGenAngle, p.rGenAngleRange) * kDegreesToRadians;
    // One factor scales both axes of vGenSpeed. With rGenSpeedRange 0.5 it lies between 1 and just
    // under 1.5.
    const double factor = draws.Range(1.0, p.rGenSpeedRange);
    for (int axis = 0; axis < 2; ++axis) {
      const double along = axis == 0 ? std::cos(direction) : std::sin(direction);
      particle.velocity[axis] =
          static_cast<float>(factor * p.vGenSpeed[axis]) + static_cast<float>(speed * along);
    }
    particle.angularSpeed = draws.Range(p.rRevSpeed, p.rRevSpeedRange);
    particle.zoom = draws.Range(p.rZoom, p.rZoomRange);
    for (int k = 0; k < 2; ++k) {
      particle.flicker[k].rAmplitude = draws.Range(p.pfFlickness[k].rAmplitude, p.pfFlickness[k].rAmplitudeRange);
      particle.flicker[k].rFrequency = draws.Range(p.pfFlickness[k].rFrequency, p.pfFlickness[k].rFrequencyRange);
    }
    const float vx = particle.velocity[0], vy = particle.velocity[1];
    const float square = vx * vx + vy * vy;
    // This is the squared speed, so the limit is about 0.003 px/s. It also keeps the division
    // below away from zero.
    if (square < 1e-5f) {
      // No direction of motion to sway across: the sway takes a random one.
      const float theta = kTwoPiF * static_cast<float>(draws.Unit());
      particle.swayDirection[0] = std::cos(theta);
      particle.swayDirection[1] = std::sin(theta);
    } else {
      const auto k = static_cast<float>(1.0 / std::sqrt(static_cast<double>(square)));
      // The unit vector at right angles to the motion: velocity (3, 4) gives square 25, k 0.2 and
      // sway direction (0.8, -0.6).
      particle.swayDirection[0] = vy * k;
      particle.swayDirection[1] = -vx * k;
    }
    particle.phase = draws.Unit() * kTwoPi;
    particle.basePosition[0] = static_cast<float>(dx) + originX;
    particle.basePosition[1] = static_cast<float>(dy) + originY;
    particle.position[0] = particle.basePosition[0];
    particle.position[1] = particle.basePosition[1];
    // Finite parameters can still overflow a float. The particles added by this call are then
    // removed, and randomState has not been stored yet, so the caller's pair is as before.
    if (!particle.IsFinite()) {
      particles.resize(count);
      return false;
    }
    particles.push_back(particle);
  }
  randomState = draws.State();
  return true;
}

bool ParticleState::Step(uint32_t elapsedMs, const std::vector<uint64_t> &imageTimes, float originX,
                         float originY) {
  if (particles.size() > kMaxParticles || !IsUsable()) return false;
  if (!std::isfinite(originX) || !std::isfinite(originY)) return false;
  const ParticleParameters &p = parameters;
  // After a long gap the particles move on by one second at most, however late the timer is.
  const uint32_t dt = elapsedMs < kMaxTickMs ? elapsedMs : kMaxTickMs;
  const double dtSec = dt * 0.001;

  // Newcomers: generationRate is per 100 s, the remainder decided by one random value.
  const uint32_t x = NextRandom(randomState);
  // For example, a rate of 5000 and a 16 ms tick give 80000: no whole particle, and one newcomer
  // when the random value modulo 100000 is below 80000, about four ticks in five.
  const uint64_t rate = uint64_t{generationRate} * dt;
  const uint64_t n = rate / 100000 + (((x >> 8) % 100000) < rate % 100000 ? 1 : 0);
  // Counted before anything retires, so particles ending in this very tick still take up room.
  if (n > kMaxParticles - particles.size()) return false;
  // Kept apart from the live list so that newcomers are not moved or aged in the tick that emits
  // them.
  std::vector<Particle> newcomers;
  uint32_t newcomerRandom = x;
  if (!GenerateInto(p, newcomers, newcomerRandom, static_cast<uint32_t>(n), static_cast<uint32_t>(imageSlots.size()),
                    originX, originY)) {
    return false;
  }

  std::vector<Particle> next;
  try {
    next.reserve(particles.size() + newcomers.size());
  } catch (const std::bad_alloc &) {
    return false;
  }
  // Turns the loss per second into one for this tick, so the tick length does not matter: rShrink
  // 0.5 over 500 ms gives 0.707, and two such ticks give 0.5.
  const float shrink = p.rShrink != 0 ? static_cast<float>(std::pow(1.0 - p.rShrink, dtSec)) : 1.0f;
  for (const Particle &old : particles) {
    if (!old.IsFinite()) return false;
    Particle particle = old;
    particle.age += dt;
    // At speed 256 the animation keeps pace with dt; at 128 a 16 ms tick adds 8 ms.
    particle.animationTime += static_cast<uint32_t>((uint64_t{p.nAnimationSpeed} * dt) >> 8);
    for (int axis = 0; axis < 2; ++axis) {
      if (p.rShrink != 0) particle.velocity[axis] *= shrink;
      particle.gravityDrift[axis] += static_cast<float>(p.vGravity[axis] * dtSec);
      particle.basePosition[axis] = particle.basePosition[axis] +
                                    static_cast<float>(particle.velocity[axis] * dtSec) +
                                    particle.gravityDrift[axis] + static_cast<float>(p.vStream[axis] * dtSec);
    }
    particle.angle += particle.angularSpeed * dtSec;
    const double t = particle.age * kSwayTimeScale;
    double sway = 0;
    for (const ParticleFlicker &flicker : particle.flicker) {
      // A zero period would divide by zero. With rFrequency 2, age 2000 ms makes t / rFrequency 2
      // pi, one full swing.
      if (flicker.rAmplitude != 0 && flicker.rFrequency != 0) {
        sway += flicker.rAmplitude * std::sin(t / flicker.rFrequency + particle.phase);
      }
    }
    for (int axis = 0; axis < 2; ++axis) {
      // The sway is put on top of the base position afresh each tick and never fed back into it,
      // so it cannot build up.
      particle.position[axis] = static_cast<float>(sway * particle.swayDirection[axis]) + particle.basePosition[axis];
    }
    if (!Finite(particle.position) || !Finite(particle.basePosition) || !Finite(particle.velocity) ||
        !Finite(particle.gravityDrift) || !Finite(particle.angle)) {
      return false;
    }
    // With nDuration 1000 a particle is kept at age 999 and dropped at 1000.
    if (particle.age > p.nDuration - 1u) continue;  // nDuration 0 wraps to "never"
    if (particle.image < imageSlots.size() && particle.image < imageTimes.size()) {
      const uint64_t total = imageTimes[particle.image];
      if (total != 0) {
        // For an animation of 400 ms, a time of 410 becomes 10 when looping; otherwise the
        // particle ends there, even with life left. A total of 0 skips both, which also avoids a
        // modulo by zero.
        if ((p.nFlags & 1) != 0) {
          particle.animationTime = static_cast<uint32_t>(particle.animationTime % total);
        } else if (total <= INT64_MAX &&
                   int64_t{static_cast<int32_t>(particle.animationTime)} >= static_cast<int64_t>(total)) {
          continue;
        }
      }
    }
    next.push_back(particle);
  }
  // Room for both lists was reserved above, so nothing from here on can fail. The random state
  // moves on even when no particle was emitted.
  next.insert(next.end(), newcomers.begin(), newcomers.end());
  particles.swap(next);
  randomState = newcomerRandom;
  return true;
}

}  // namespace BVSSpriteObjects
