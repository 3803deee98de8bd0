// A ParticleSprite in a saved script state: the Sprite part, then the whole particle system
// (slots, parameters, rectangles and every live particle), so that a restored game shows the
// same particles flying on. The random state is not part of it: a restored sprite draws on
// from its own seed. Reading only records and holds the simulation; the commit takes the
// slots' images again once every object exists.
#include <cmath>
#include <cstdint>
#include <new>

#include "base/bsl_file_object.h"
#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "bindings/lindrel/objects/sprite/saved_sprite_io.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"

const char BVSParticleSprite::kRestoreNotCommitted[] = "Particle state has not finished restoration";
const char BVSParticleSprite::kMaskNotRestored[] = "Saved Particle generator mask cannot be reconstructed";

namespace {

using BVSSpriteObjects::ParticleFlicker;
using BVSSpriteObjects::SavedReader;
using BVSSpriteObjects::SavedWriter;
using BVSSpriteObjects::SpriteSystemLockHold;

// Here 1 reports a failed read, write or allocation, or a sprite without state; 3 reports data
// that was read but is out of range.
const char *SavedParticleCode(int32_t code) { return BVSContext::ResultCode(code); }

// The bytes of one saved particle, and the least a saved slot can take (an empty reference of
// four words, its path count and the absent object's kind byte; then the two anchors).
constexpr uint64_t kSavedParticleBytes = 148;
// Comes to 29 bytes. It must stay a true minimum: set too high, Count would refuse valid records
// with many empty slots.
constexpr uint64_t kLeastSavedSlotBytes = 4 * 4 + 4 + 1 + 2 * 4;

// Reads with a sticky error: after the first failure nothing more is read and every further
// field reads as 0. Reals must be finite.
struct ParticleFieldReader {
  SavedReader in;
  BVSContextServices *context;
  const char *error = nullptr;

  // Keeps the first failure, so later checks on the zeros that follow it cannot replace the real
  // cause.
  void Fail(const char *failure) {
    if (error == nullptr) error = failure;
  }
  uint32_t U32() {
    uint32_t value = 0;
    if (error == nullptr && !in.U32(&value)) Fail(SavedParticleCode(1));
    return error == nullptr ? value : 0;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  double Real(bool wide) {
    double value = 0;
    if (error != nullptr) return 0;
    // Tests the error again after the read, so a failed read reports 1 and a NaN or infinity
    // reports 3.
    if (!(wide ? in.F64(&value) : in.F32(&value))) Fail(SavedParticleCode(1));
    if (error == nullptr && !std::isfinite(value)) Fail(SavedParticleCode(3));
    return error == nullptr ? value : 0;
  }
  double F64() { return Real(true); }
  float F32() { return static_cast<float>(Real(false)); }
  void Pair(float out[2]) {
    out[0] = F32();
    out[1] = F32();
  }
  void Flicker(ParticleFlicker &flicker) {
    flicker.rAmplitude = F64();
    flicker.rAmplitudeRange = F64();
    flicker.rFrequency = F64();
    flicker.rFrequencyRange = F64();
  }
  // Reads from the same stream as the plain fields, so the two must be called in record order.
  // After an error the reference is left untouched; Deserialize therefore hands in emptied ones.
  void Reference(BVSReference &reference) {
    if (error != nullptr) return;
    if (const char *failed = reference.Deserialize(in.file, context)) Fail(failed);
  }
  // A count above limit is error 3, one whose items cannot fit the bytes left error 1; either
  // reads as 0.
  uint32_t Count(uint32_t limit, uint64_t leastItemBytes) {
    // Checked before anything is allocated, so a damaged count cannot ask for huge memory: 1000
    // particles need 148000 bytes left in the stream. The product is 64 bits wide and cannot
    // overflow.
    const uint32_t count = U32();
    if (count > limit) {
      Fail(SavedParticleCode(3));
    } else if (count * leastItemBytes > in.Left()) {
      Fail(SavedParticleCode(1));
    }
    return error == nullptr ? count : 0;
  }
};

// The field order must stay that of ParticleFieldReader::Flicker.
void WriteFlicker(SavedWriter &out, const ParticleFlicker &flicker) {
  out.F64(flicker.rAmplitude);
  out.F64(flicker.rAmplitudeRange);
  out.F64(flicker.rFrequency);
  out.F64(flicker.rFrequencyRange);
}

}  // namespace

void BVSParticleSprite::LinkChildren() {
  SpriteSystemLockHold hold;
  BVSSprite::LinkChildren();
  if (!state_) return;
  state_->generatorMask.LinkChildren();
  state_->generatorMask.SetParent(this, -11);
  for (size_t i = 0; i < state_->imageSlots.size(); ++i) {
    BVSReference &reference = state_->imageSlots[i]->reference;
    reference.LinkChildren();
    // Slot 0 becomes -12 and slot 2 becomes -14, clear of the mask's -11.
    reference.SetParent(this, -12 - static_cast<int32_t>(i));
  }
}

void BVSParticleSprite::NotifyReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  // The children go first because their frame images were made from the slot images released
  // below. The Sprite part is notified last, after everything that hangs on it here.
  DestroyChildren();
  if (state_) {
    for (const auto &slot : state_->imageSlots) {
      slot->reference.NotifyReferences(context);
      slot->image.reset();
    }
    state_->generatorMask.NotifyReferences(context);
  }
  BVSSprite::NotifyReferences(context);
}

// Writes the record as untagged fields in a fixed order, which Deserialize must follow exactly; a
// field added, moved or widened here needs the same change there.
const char *BVSParticleSprite::Serialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (!state_) return SavedParticleCode(1);
  ParticleState &state = *state_;
  // Until the commit, the slots have no images and their references are not resolved.
  if (state.restoring) return kRestoreNotCommitted;
  // Both parts are staged in memory: a save that fails part-way leaves the stream as it was.
  EMemoryFile staged;
  // Room asked for up front: one slot and 100 particles give 2048 + 64 + 14800 = 16912 bytes. The
  // length really written is taken from GetLength at the end.
  const uint64_t expected = 2048 + state.imageSlots.size() * 64 + state.particles.size() * kSavedParticleBytes;
  if (staged.SetBufferLength(expected) != 0) return SavedParticleCode(1);
  if (const char *failed = BVSSprite::Serialize(&staged, context)) return failed;
  SavedWriter out{&staged};
  out.U32(static_cast<uint32_t>(state.imageSlots.size()));
  for (const auto &slot : state.imageSlots) {
    // The reference writes to the staged file directly, not through out, so an earlier failed
    // write has to be caught before it.
    if (!out.ok) return SavedParticleCode(1);
    if (const char *failed = slot->reference.Serialize(&staged, context)) return failed;
    out.I32(slot->anchorX);
    out.I32(slot->anchorY);
  }
  if (!out.ok) return SavedParticleCode(1);
  if (const char *failed = state.generatorMask.Serialize(&staged, context)) return failed;
  for (uint32_t word : state.extraWords) out.U32(word);
  for (float real : state.extraReals) out.F32(real);
  out.U32(state.generationRate);
  const ParticleParameters &p = state.parameters;
  for (uint32_t word : {p.nFlags, p.nDuration, p.nAnimationSpeed, p.nFadein, p.nFadeout, p.nFadeTransparency}) {
    out.U32(word);
  }
  for (double real : {p.rFadeZoom, p.rGenWidth, p.rGenHeight, p.rGenAngle, p.rGenAngleRange, p.rGenVelocity,
                      p.rGenVelocityRange, p.rShrink, p.rRevSpeed, p.rRevSpeedRange, p.rZoom, p.rZoomRange}) {
    out.F64(real);
  }
  for (const ParticleFlicker &flicker : p.pfFlickness) WriteFlicker(out, flicker);
  out.F32(p.vGenSpeed[0]);
  out.F32(p.vGenSpeed[1]);
  out.F64(p.rGenSpeedRange);
  for (const float *pair : {p.vStream, p.vGravity}) {
    out.F32(pair[0]);
    out.F32(pair[1]);
  }
  for (int32_t value : state.particleRect) out.I32(value);
  for (int32_t value : state.extraRect) out.I32(value);
  out.U32(static_cast<uint32_t>(state.particles.size()));
  // A particle takes 148 bytes: 12 for the three words, 32 for the four float pairs, 24 for the
  // three doubles, 64 for the two flickers, 8 for the sway direction and 8 for the phase. A change
  // here must also change kSavedParticleBytes, by which Deserialize judges the count.
  for (const Particle &particle : state.particles) {
    out.U32(particle.image);
    out.U32(particle.age);
    out.U32(particle.animationTime);
    for (const float *pair : {particle.position, particle.basePosition, particle.velocity, particle.gravityDrift}) {
      out.F32(pair[0]);
      out.F32(pair[1]);
    }
    out.F64(particle.angle);
    out.F64(particle.angularSpeed);
    out.F64(particle.zoom);
    for (const ParticleFlicker &flicker : particle.flicker) WriteFlicker(out, flicker);
    out.F32(particle.swayDirection[0]);
    out.F32(particle.swayDirection[1]);
    out.F64(particle.phase);
  }
  if (!out.ok) return SavedParticleCode(1);
  const uint64_t length = staged.GetLength();
  // The only write to the caller's stream. A short write is reported as a failure.
  if (length != 0 && file->Write(staged.GetData(), length) != length) return SavedParticleCode(1);
  return nullptr;
}

const char *BVSParticleSprite::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  SpriteSystemLockHold hold;
  DestroyChildren();
  if (!state_) return SavedParticleCode(1);
  ParticleState &state = *state_;
  // Cleared first, so that a failure in the Sprite part leaves no commit pending from an earlier
  // read.
  state.restoring = false;
  if (const char *failed = BVSSprite::Deserialize(file, context)) return failed;

  ParticleFieldReader in{SavedReader{file}, context};
  // Every slot starts empty, so one the record never reaches holds nothing old.
  state.SetImageLimit(0);
  // Count gives 0 after an error, which leaves no slots and makes the loop below do nothing.
  state.SetImageLimit(in.Count(ParticleState::kMaxImageSlots, kLeastSavedSlotBytes));
  for (const auto &slot : state.imageSlots) {
    in.Reference(slot->reference);
    slot->anchorX = in.I32();
    slot->anchorY = in.I32();
  }
  // Emptied beforehand because in.Reference returns without touching it once an error is set.
  state.generatorMask.SetReference(nullptr, context);
  in.Reference(state.generatorMask);
  for (uint32_t &word : state.extraWords) word = in.U32();
  state.extraReals[0] = in.F32();
  state.extraReals[1] = in.F32();
  state.generationRate = in.U32();
  ParticleParameters &p = state.parameters;
  // Same order as the list in Serialize. After an error these fields are all set to 0 rather than
  // left at their old values.
  for (uint32_t *word : {&p.nFlags, &p.nDuration, &p.nAnimationSpeed, &p.nFadein, &p.nFadeout, &p.nFadeTransparency}) {
    *word = in.U32();
  }
  for (double *real : {&p.rFadeZoom, &p.rGenWidth, &p.rGenHeight, &p.rGenAngle, &p.rGenAngleRange, &p.rGenVelocity,
                       &p.rGenVelocityRange, &p.rShrink, &p.rRevSpeed, &p.rRevSpeedRange, &p.rZoom, &p.rZoomRange}) {
    *real = in.F64();
  }
  in.Flicker(p.pfFlickness[0]);
  in.Flicker(p.pfFlickness[1]);
  in.Pair(p.vGenSpeed);
  p.rGenSpeedRange = in.F64();
  in.Pair(p.vStream);
  in.Pair(p.vGravity);
  // Kept as read even when refused, as the script would see them.
  if (!p.IsValid()) in.Fail(SavedParticleCode(3));
  for (int32_t &value : state.particleRect) value = in.I32();
  for (int32_t &value : state.extraRect) value = in.I32();

  state.particles.clear();
  // The image index of each particle is not compared with the slot count; the code that uses it
  // does that.
  const uint32_t count = in.Count(ParticleState::kMaxParticles, kSavedParticleBytes);
  try {
    state.particles.reserve(count);
  } catch (const std::bad_alloc &) {
    // Count keeps its value here, and the loop below stops on the error instead.
    in.Fail(SavedParticleCode(1));
  }
  for (uint32_t i = 0; i < count && in.error == nullptr; ++i) {
    Particle particle;
    particle.image = in.U32();
    particle.age = in.U32();
    particle.animationTime = in.U32();
    in.Pair(particle.position);
    in.Pair(particle.basePosition);
    in.Pair(particle.velocity);
    in.Pair(particle.gravityDrift);
    particle.angle = in.F64();
    particle.angularSpeed = in.F64();
    particle.zoom = in.F64();
    in.Flicker(particle.flicker[0]);
    in.Flicker(particle.flicker[1]);
    in.Pair(particle.swayDirection);
    particle.phase = in.F64();
    // A particle cut short by an error is dropped, while the complete ones before it stay in the
    // list.
    if (in.error == nullptr) state.particles.push_back(particle);
  }

  // Only a complete record waits for the commit. While this is set, UpdatePresentation shows
  // nothing and Serialize refuses.
  state.restoring = in.error == nullptr;
  state.simulationFailed = false;
  return in.error;
}

// Finishes what Deserialize recorded, once the objects that the references lead to exist: the
// Sprite part, the mask, then each slot's image. Any failure returns with restoring still set, so
// the sprite stays unsaved and unshown, and a later call goes through the steps again.
const char *BVSParticleSprite::ResolveLoadedReferences(BVSContextServices *context) {
  SpriteSystemLockHold hold;
  if (const char *failed = BVSSprite::ResolveLoadedReferences(context)) return failed;
  // Makes the call harmless for a sprite that was not loaded or is already committed, which
  // matters because several slots may lead to the same sprite.
  if (!state_ || !state_->restoring) return nullptr;
  ParticleState &state = *state_;
  if (const char *failed = state.generatorMask.ResolveLoadedReferences(context)) return failed;
  // Only an empty mask reference can be restored; one that leads to an object ends the commit.
  if (state.generatorMask.GetTarget() != nullptr) return kMaskNotRestored;
  // The slots' sprites may commit other particle sprites' slots in turn: the nesting is
  // counted with the Sprite part's.
  if (BVSSpriteObjects::t_savedCommitDepth >= BVSSpriteObjects::kMaxSavedCommitDepth) return kDependencyCycle;
  // The loop below has several early returns, so the depth is given back by a destructor. The
  // check above comes before the increment, so a refused call leaves the count alone.
  struct DepthGuard {
    DepthGuard() { ++BVSSpriteObjects::t_savedCommitDepth; }
    ~DepthGuard() { --BVSSpriteObjects::t_savedCommitDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
  } depth;
  for (size_t i = 0; i < state.imageSlots.size(); ++i) {
    ImageSlot &slot = *state.imageSlots[i];
    if (const char *failed = slot.reference.ResolveLoadedReferences(context)) return failed;
    BVSObject *target = FollowReferences(slot.reference.GetTarget());
    // Null when the reference is empty or leads to something other than a sprite. Such a slot has
    // nothing to commit first and goes straight to BindImage.
    auto *sprite = target != nullptr ? static_cast<BVSSprite *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSSprite)))
                                     : nullptr;
    // The source sprite must be committed before BindImage takes an image from it. That call can
    // come back into this method on another particle sprite, with the system lock already held.
    if (sprite != nullptr && sprite->restorePending) {
      if (const char *failed = sprite->ResolveLoadedReferences(context)) return failed;
    }
    if (const char *failed = BindImage(slot)) return failed;
  }
  // Must come before UpdatePresentation, which returns at once while restoring is set.
  state.restoring = false;
  UpdatePresentation();
  return nullptr;
}
