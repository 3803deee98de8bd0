/*
 * Runs emitters that drop image particles through an area. Script calls arrive in CallNamedMethod;
 * adding an emitter takes the Resource's image, measures the parent's rectangle and spreads the
 * first particles. From then on the native sprite's timer drives Step, which spawns by elapsed
 * time, lowers the particles and has Place turn each one's state into a sprite position. Particles
 * name their emitter by index, so both lists are emptied together. Loading has two stages:
 * Deserialize only records emitters, and ResolveLoadedReferences later adds them through the same
 * path as a script call.
 */
#include "bindings/lindrel/objects/message/effect_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "base/bsl_file_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/image_format.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/bvs_structure.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EffectSprite, "EffectSprite", NamedSprite)

const char EffectSprite::kAddParticleArguments[] = "EffectSprite.AddParticle needs an image and a ParticleParam";
const char EffectSprite::kResourceWithoutImage[] = "EffectSprite particle Resource has no image";

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

// A name's position here is the number CallNamedMethod switches on, so both must change together;
// the constructor passes the length as 3.
const wchar_t *const kEffectMethods[] = {L"AddParticle", L"SetParticleCount", L"RemoveAllParticle"};
// The emitter references take the element indices -31 down to -34; GetElementAt and LinkChildren
// both count from this base and must agree.
constexpr int32_t kEmitterRefBase = -31;
// Saved emitter numbers come from script integers; anything larger is not ours.
constexpr double kSavedValueLimit = 2147483648.0;

const char *EffectCode(int32_t code) { return BVSContext::ResultCode(code); }

// std::random_device may throw where no entropy source is available. The fixed default seed then
// keeps construction working, at the price of the same sequence for each sprite seeded that way.
uint32_t RandomSeed() {
  try {
    std::random_device device;
    return device();
  } catch (...) {
    return std::mt19937::default_seed;
  }
}

// Stores the bit pattern as an integer, so the value comes back exactly, without rounding through
// text.
bool WriteSavedDouble(BSLFileObject *file, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return ImageIO::WriteU64(file, bits);
}

// 0, 1 (short read) or 3 (not a value a script could have given).
int32_t ReadSavedDouble(BSLFileObject *file, double *value) {
  // NaN and infinities fail the finite test, and the limit itself still passes: -2147483648.0 is
  // accepted, 2147483649.0 gives 3.
  uint64_t bits = 0;
  if (!ImageIO::ReadU64(file, bits)) return 1;
  std::memcpy(value, &bits, sizeof bits);
  return std::isfinite(*value) && std::fabs(*value) <= kSavedValueLimit ? 0 : 3;
}

// Image sizes arrive as 64-bit values; 3000000000 becomes 2147483647 instead of wrapping to a
// negative size.
int32_t ClampToInt32(uint64_t value) { return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX)); }

}  // namespace

// ---- the native sprite

void EffectSprite::Native::OnTimer(uint32_t elapsed) {
  {
    // The inner block ends the hold before the base class's timer runs, so this hold covers only
    // the owner test and the step.
    SpriteSystemLockHold hold;
    if (owner != nullptr && elapsed != 0 &&
        (BVSSpriteObjects::LegacyAnimationFlags.load(std::memory_order_relaxed) & 0x04u) != 0) {
      owner->Step(elapsed);
    }
  }
  LegacyCallbackSprite::OnTimer(elapsed);
}

// ---- the object

EffectSprite::EffectSprite() : NamedSprite(new Native(), L"EffectSprite", kEffectMethods, 3), random(RandomSeed()) {
  SpriteSystemLockHold hold;
  GetEffectNative()->owner = this;
}

// Particles go first, while the native parent can still detach them. Clearing owner under the lock
// then makes a later tick skip Step instead of reaching a destroyed object.
EffectSprite::~EffectSprite() {
  SpriteSystemLockHold hold;
  RemoveAllParticles();
  GetEffectNative()->owner = nullptr;
}

// The new object copies nothing from this one: it starts without emitters and with its own random
// seed.
BVSObject *EffectSprite::Duplicate() { return new (std::nothrow) EffectSprite(); }

BVSObject *EffectSprite::GetElementAt(int32_t elementIndex) {
  // Index -33 gives k = 2, the third reference. An index of -30 gives -1 and goes to the Sprite's
  // own elements.
  const int32_t k = kEmitterRefBase - elementIndex;
  if (k >= 0 && k < static_cast<int32_t>(kSavedEmitters)) return &emitterRefs[k];
  return BVSSprite::GetElementAt(elementIndex);
}

// Joins two 32-bit outputs into one 64-bit fraction, the second being the high half. With outputs
// 0 and 2147483648, c is 0.5 and Uniform(0, 800) returns 400.
double EffectSprite::Uniform(double a, double b) {
  const double first = random(), second = random();
  const double c = (first + second * 4294967296.0) / 18446744073709551616.0;
  return a + (b - a) * c;
}

// Creates the sprite and its random course but no position, so the caller must run Place
// afterwards, as Step and AddEmitter do.
void EffectSprite::SpawnParticle(size_t e, bool initialPlacement) {
  if (particles.size() >= kMaxParticles || e >= emitters.size()) return;
  const ParticleEmitter &emitter = emitters[e];
  auto particle = std::make_unique<EffectParticle>();
  particle->sprite = std::make_unique<MovenaGL::MGLSprite>();
  particle->sprite->SetEnable(false);
  particle->emitterIndex = e;
  particle->baseX = Uniform(0, areaWidth);
  // A later particle starts just above the area, at y = -20 for an image 20 high; one of the
  // initial spread may start at any height inside it.
  particle->y = initialPlacement ? Uniform(0, areaHeight) : -static_cast<double>(emitter.imageHeight);
  // The floor of 1 keeps each particle falling even if the script gives zero or negative speeds,
  // so it reaches the bottom and is removed. The wave length has the same floor because Place
  // divides by it.
  particle->speed = std::max(Varied(emitter.speedMin, emitter.speedMax), 1.0);
  particle->amplitude = Varied(emitter.amplitudeMin, emitter.amplitudeMax);
  particle->waveLength = std::max(Varied(emitter.waveLengthMin, emitter.waveLengthMax), 1.0);
  particle->phase = Uniform(0, 2 * std::numbers::pi);
  particle->sprite->AttachImage(emitter.image.get(), nullptr);
  // The native parent gets a plain pointer while the particle keeps ownership, so the sprite must
  // be detached before its particle is destroyed.
  native_->AddChild(particle->sprite.get());
  particles.push_back(std::move(particle));
}

// Computes the sway from y, not from time. With baseX 100, amplitude 20, wave length 400, phase 0
// and y 100, the sine is 1; an image 16 wide then lands at x = 100 + 20 - 8 = 112.
void EffectSprite::Place(EffectParticle &particle) {
  const ParticleEmitter &emitter = emitters[particle.emitterIndex];
  const double x = particle.baseX +
                   particle.amplitude * std::sin(2 * std::numbers::pi * particle.y / particle.waveLength + particle.phase) -
                   emitter.imageWidth / 2.0;
  MovenaGL::MGLSprite::Parameter param = particle.sprite->GetParameter();
  param.vDst[0] = x;
  param.vDst[1] = particle.y;
  param.vDst[2] = 0;
  particle.sprite->SetParameter(param);
  particle.sprite->SetVisible(true);
}

void EffectSprite::Step(uint32_t elapsed) {
  // A long pause counts as one short tick: 1000 ms elapsed moves and spawns as for 250 ms, so dt
  // never exceeds 0.25 seconds.
  const double dt = std::min(elapsed, kMaxTickMs) / 1000.0;
  for (size_t i = 0; i < emitters.size(); ++i) {
    ParticleEmitter &emitter = emitters[i];
    // The count is a rate per second, and fractions carry over between ticks. A rate of 10 over
    // 250 ms adds 2.5: two particles spawn and 0.5 stays for the next tick.
    emitter.spawnCredit += emitter.generateCount * dt;
    if (emitter.spawnCredit < 1) continue;
    // The whole credit is used up; spawns past the limit are dropped without looping for them.
    const double owed = std::floor(emitter.spawnCredit);
    emitter.spawnCredit -= owed;
    // The inner minimum keeps the unsigned subtraction from wrapping below zero.
    const size_t free = kMaxParticles - std::min(particles.size(), kMaxParticles);
    const auto spawns = static_cast<size_t>(std::min(owed, static_cast<double>(free)));
    for (size_t n = 0; n < spawns; ++n) SpawnParticle(i, false);
  }
  // Particles spawned above pass through here too, so they are moved and placed in the same tick.
  for (size_t i = 0; i < particles.size();) {
    EffectParticle &particle = *particles[i];
    particle.y += particle.speed * dt;
    // y is the image's top edge, and the extra image height delays removal: with height 20 and
    // area 600, a particle lives up to y = 620.
    if (particle.y <= emitters[particle.emitterIndex].imageHeight + areaHeight) {
      Place(particle);
      ++i;
      continue;
    }
    // Detach comes before erase, which destroys the sprite. The index stays put because the next
    // particle moves into this slot.
    native_->DetachChild(particle.sprite.get());
    particles.erase(particles.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Detaches each sprite before clear destroys it. Particles and emitters must go together, since a
// remaining particle would index into an empty emitter list.
void EffectSprite::RemoveAllParticles() {
  SpriteSystemLockHold hold;
  for (const std::unique_ptr<EffectParticle> &particle : particles) native_->DetachChild(particle->sprite.get());
  particles.clear();
  emitters.clear();
  for (BVSReference &reference : emitterRefs) reference.SetReference(nullptr, nullptr);
}

const char *EffectSprite::AddEmitter(ParticleEmitter emitter, BVSResource *resource, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  MovenaGL::MGLImageObject *image = resource != nullptr ? resource->GetImage() : nullptr;
  if (image == nullptr) return kResourceWithoutImage;
  // The emitter owns this new image reference, so its particles can use the image for as long as
  // the emitter exists.
  emitter.image.reset(image->NewReference(nullptr, -1, 0));
  if (!emitter.image) return EffectCode(1);
  MovenaGL::MGLImageBufferInfo info{};
  if (emitter.image->GetImageInfo(&info) == 0) {
    emitter.imageWidth = ClampToInt32(info.width);
    emitter.imageHeight = ClampToInt32(info.height);
  } else {
    emitter.imageWidth = emitter.imageHeight = 0;
  }
  emitter.spawnCredit = 0;
  // Must run before push_back, while the list size is still the new emitter's index; that keeps
  // reference k paired with emitter k. A fifth emitter works but gets no reference and is not
  // saved.
  if (emitters.size() < kSavedEmitters) emitterRefs[emitters.size()].SetReference(resource, context);
  emitters.push_back(std::move(emitter));
  if (MovenaGL::MGLSprite *parent = native_->GetParent()) {
    MovenaGL::MGLSpriteRect rect{0, 0, -1, -1};
    if (parent->GetRectangle(&rect) && rect.right > rect.left && rect.bottom > rect.top) {
      // The rectangle's edges are inclusive, so 0 to 799 is 800 wide; 64-bit arithmetic avoids
      // overflow. The area is shared by all emitters and keeps its former size when there is no
      // parent or no usable rectangle.
      areaWidth = static_cast<double>(int64_t{rect.right} - rect.left + 1);
      areaHeight = static_cast<double>(int64_t{rect.bottom} - rect.top + 1);
    }
  }
  const size_t e = emitters.size() - 1;
  const int32_t initial = emitters[e].initialCount;
  const size_t free = kMaxParticles - std::min(particles.size(), kMaxParticles);
  const size_t spreads = initial > 0 ? std::min(static_cast<size_t>(initial), free) : 0;
  for (size_t n = 0; n < spreads; ++n) SpawnParticle(e, true);
  // Includes the particles of earlier emitters, not just the ones spawned here.
  for (const std::unique_ptr<EffectParticle> &particle : particles) Place(*particle);
  return nullptr;
}

// ---- the methods

const char *EffectSprite::CallNamedMethod(BVSContextServices *context, int32_t n, ObjectList &arguments) {
  using BVSSpriteObjects::SpriteIntegerArgument;
  switch (n) {
    case 0: {  // AddParticle
      BVSResource *resource = BVSSpriteObjects::AsSpriteResource(BVSSpriteObjects::SpriteArgumentObject(arguments, 1));
      BVSStructure *param =
          BVSSpriteObjects::SpriteAsStructure(BVSSpriteObjects::SpriteArgumentObject(arguments, 2), nullptr);
      if (resource == nullptr || resource->GetImage() == nullptr || param == nullptr) return kAddParticleArguments;
      ParticleEmitter emitter;
      if (const char *failed = SpriteIntegerArgument(arguments, 3, 0, &emitter.initialCount)) return failed;
      // A negative count becomes 0, which stops generation and keeps the credit from sinking below
      // zero.
      emitter.generateCount = std::max(param->GetMemberInteger(L"nGenerateCount", 0), 0);
      emitter.speedMin = param->GetMemberInteger(L"nSpeedMin", 60);
      emitter.speedMax = param->GetMemberInteger(L"nSpeedMax", 100);
      emitter.amplitudeMin = param->GetMemberInteger(L"nAmplitudeMin", 0);
      emitter.amplitudeMax = param->GetMemberInteger(L"nAmplitudeMax", 0);
      emitter.waveLengthMin = param->GetMemberInteger(L"nWaveLengthMin", 400);
      emitter.waveLengthMax = param->GetMemberInteger(L"nWaveLengthMax", 400);
      if (const char *failed = AddEmitter(std::move(emitter), resource, context)) return failed;
      return PushIntegerResult(context, 0);
    }
    case 1: {  // SetParticleCount
      int32_t generate = 0, initial = 0;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &generate)) return failed;
      if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &initial)) return failed;
      // Applies to all present emitters and leaves living particles alone. The new initial count
      // spawns nothing now; it is saved and takes effect when a restore adds the emitter again.
      for (ParticleEmitter &emitter : emitters) {
        emitter.generateCount = std::max(generate, 0);
        emitter.initialCount = std::max(initial, 0);
        emitter.spawnCredit = 0;
      }
      return PushIntegerResult(context, 0);
    }
    case 2:  // RemoveAllParticle
      RemoveAllParticles();
      return PushIntegerResult(context, 0);
    default:
      return NamedSprite::CallNamedMethod(context, n, arguments);
  }
}

// ---- saving

void EffectSprite::LinkChildren() {
  SpriteSystemLockHold hold;
  BVSSprite::LinkChildren();
  for (int32_t k = 0; k < static_cast<int32_t>(kSavedEmitters); ++k) {
    emitterRefs[k].LinkChildren();
    emitterRefs[k].SetParent(this, kEmitterRefBase - k);
  }
}

void EffectSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  for (BVSReference &reference : emitterRefs) reference.NotifyReferences(context);
  BVSSprite::NotifyReferences(context);
}

// Writes the Sprite's record, the emitter count, then for each emitter two counts, six doubles and
// its Resource reference. Deserialize reads in exactly this order, so both must change together.
// Image sizes are left out because AddEmitter measures the image again.
const char *EffectSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *failed = BVSSprite::Serialize(file, context)) return failed;
  const size_t count = std::min(emitters.size(), kSavedEmitters);
  if (!ImageIO::WriteU32(file, static_cast<uint32_t>(count))) return EffectCode(1);
  for (size_t k = 0; k < count; ++k) {
    const ParticleEmitter &emitter = emitters[k];
    bool ok = ImageIO::WriteU32(file, static_cast<uint32_t>(emitter.generateCount)) &&
              ImageIO::WriteU32(file, static_cast<uint32_t>(emitter.initialCount));
    for (double value : {emitter.speedMin, emitter.speedMax, emitter.amplitudeMin, emitter.amplitudeMax,
                         emitter.waveLengthMin, emitter.waveLengthMax}) {
      ok = ok && WriteSavedDouble(file, value);
    }
    if (!ok) return EffectCode(1);
    if (const char *failed = emitterRefs[k].Serialize(file, context)) return failed;
  }
  return nullptr;
}

const char *EffectSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  pendingEmitters.clear();
  if (const char *failed = BVSSprite::Deserialize(file, context)) return failed;
  // Runs before the emitter references are read, because it clears them as well.
  RemoveAllParticles();
  // A restore that fails here leaves nothing to commit.
  auto fail = [this](const char *reason) {
    restorePending = false;
    pendingEmitters.clear();
    return reason;
  };
  uint32_t count = 0;
  if (!ImageIO::ReadU32(file, count)) return fail(EffectCode(1));
  // Checked before the list is sized, since the count also indexes the fixed array of references.
  if (count > kSavedEmitters) return fail(EffectCode(3));
  pendingEmitters.assign(count, ParticleEmitter{});
  for (uint32_t k = 0; k < count; ++k) {
    ParticleEmitter &emitter = pendingEmitters[k];
    uint32_t generate = 0, initial = 0;
    if (!ImageIO::ReadU32(file, generate) || !ImageIO::ReadU32(file, initial)) return fail(EffectCode(1));
    // A stored 0xFFFFFFFF reads back as -1 and becomes 0.
    emitter.generateCount = std::max(static_cast<int32_t>(generate), 0);
    emitter.initialCount = std::max(static_cast<int32_t>(initial), 0);
    for (double *value : {&emitter.speedMin, &emitter.speedMax, &emitter.amplitudeMin, &emitter.amplitudeMax,
                          &emitter.waveLengthMin, &emitter.waveLengthMax}) {
      if (const int32_t code = ReadSavedDouble(file, value)) return fail(EffectCode(code));
    }
    if (const char *failed = emitterRefs[k].Deserialize(file, context)) return fail(failed);
  }
  return nullptr;
}

const char *EffectSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *failed = BVSSprite::ResolveLoadedReferences(context)) return failed;
  // Taking the records out of the member means that a repeated call adds no emitter twice.
  std::vector<ParticleEmitter> records = std::move(pendingEmitters);
  pendingEmitters.clear();
  // Held here while the emitter references are cleared and set again, so that a Resource only
  // they hold survives.
  BVSReference kept[kSavedEmitters];
  BVSResource *resources[kSavedEmitters] = {};
  for (size_t k = 0; k < records.size() && k < kSavedEmitters; ++k) {
    if (const char *failed = emitterRefs[k].ResolveLoadedReferences(context)) return failed;
    kept[k].SetReference(emitterRefs[k].GetTarget(), context);
    resources[k] = BVSSpriteObjects::AsSpriteResource(emitterRefs[k].GetTarget());
  }
  // AddEmitter refills the slots from the front, and records without a Resource are skipped. If
  // the second of three is missing, the third moves to slot 1, and without this clearing slot 2
  // would keep its old reference.
  for (BVSReference &reference : emitterRefs) reference.SetReference(nullptr, context);
  for (size_t k = 0; k < records.size() && k < kSavedEmitters; ++k) {
    if (resources[k] == nullptr) continue;
    if (const char *failed = AddEmitter(std::move(records[k]), resources[k], context)) return failed;
  }
  return nullptr;
}
