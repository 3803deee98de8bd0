/*
 * Gives scripts a sprite that owns and drives a particle system. Script calls are resolved from a
 * name to an index, then checked and carried out under the system lock, where they change the
 * shared ParticleState. StepSimulation advances that same state by elapsed time, taking the
 * emission position from the native sprite. Image slots pair a script reference with a native
 * image reference, which BindImage keeps in step. A failed step stops the simulation until new
 * parameters or a new generator rate are set.
 */
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"

#include <SDL3/SDL_timer.h>

#include <cmath>
#include <cwchar>
#include <new>
#include <vector>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/sprite/legacy_animation_flags.h"
#include "bindings/lindrel/objects/sprite/particles/particle_native.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSParticleSprite, "BVSParticleSprite", BVSSprite)

const char BVSParticleSprite::kMaskUnsupported[] =
    "Particle generator masks are not supported by this Android adapter";
const char BVSParticleSprite::kNoDecodedImage[] = "Particle image resource has no decoded image";
const char BVSParticleSprite::kSimulationFailed[] =
    "Particle simulation failed: invalid values or particle count limit";

namespace {

using BVSSpriteObjects::SpriteSystemLockHold;

// The position in this list is the method's offset from kFirstParticleMethod, so the order must
// match the case numbers in PerformParticleMethod. The assertion below checks only the number of
// names, not their order.
const wchar_t *const kParticleMethodNames[] = {
    L"SetParticleImageLimit", L"SetParticleImage",    L"SetParticleParameter", L"SetParticleGeneratorMask",
    L"SetParticleRectangle",  L"CreateParticle",      L"SetParticleGenerator"};
static_assert(sizeof kParticleMethodNames / sizeof kParticleMethodNames[0] ==
              BVSParticleSprite::kLastParticleMethod - BVSParticleSprite::kFirstParticleMethod + 1);

constexpr int32_t kAnimateEffects = 0x04;  // the animation flag that lets particles move

const char *ParticleCode(int32_t code) { return BVSContext::ResultCode(code); }
const char *PushParticleResult(BVSContextServices *context, int64_t value) { return BVSSprite::PushIntegerResult(context, value); }

// A structure member's sub-structure "x", "y" reals as an f32 pair; (0, 0) when it is none.
void ReadVector(BVSStructure *record, const wchar_t *name, float out[2]) {
  BVSStructure *vector = BVSSpriteObjects::SpriteAsStructure(record->FindMember(name), nullptr);
  out[0] = vector != nullptr ? static_cast<float>(vector->GetMemberReal(L"x", 0)) : 0.0f;
  out[1] = vector != nullptr ? static_cast<float>(vector->GetMemberReal(L"y", 0)) : 0.0f;
}

// An element that is not a structure leaves *out as it was, so the caller clears it beforehand.
void ReadFlicker(BVSObject *element, BVSSpriteObjects::ParticleFlicker *out) {
  BVSStructure *record = BVSSpriteObjects::SpriteAsStructure(element, nullptr);
  if (record == nullptr) return;
  out->rAmplitude = record->GetMemberReal(L"rAmplitude", 0);
  out->rAmplitudeRange = record->GetMemberReal(L"rAmplitudeRange", 0);
  out->rFrequency = record->GetMemberReal(L"rFrequency", 0);
  out->rFrequencyRange = record->GetMemberReal(L"rFrequencyRange", 0);
}

// Absent numbers read as 0 and nothing is rejected here; the caller must run IsValid on the
// result. Integers are reinterpreted as unsigned, so a script's -1 arrives as 4294967295.
BVSSpriteObjects::ParticleParameters ReadParameters(BVSStructure *record) {
  BVSSpriteObjects::ParticleParameters p;
  auto integer = [record](const wchar_t *name) { return static_cast<uint32_t>(record->GetMemberInteger(name, 0)); };
  auto real = [record](const wchar_t *name) { return record->GetMemberReal(name, 0); };
  p.nFlags = integer(L"nFlags");
  p.nDuration = integer(L"nDuration");
  p.nAnimationSpeed = integer(L"nAnimationSpeed");
  p.nFadein = integer(L"nFadein");
  p.nFadeout = integer(L"nFadeout");
  p.nFadeTransparency = integer(L"nFadeTransparency");
  p.rFadeZoom = real(L"rFadeZoom");
  p.rGenWidth = real(L"rGenWidth");
  p.rGenHeight = real(L"rGenHeight");
  p.rGenAngle = real(L"rGenAngle");
  p.rGenAngleRange = real(L"rGenAngleRange");
  p.rGenVelocity = real(L"rGenVelocity");
  p.rGenVelocityRange = real(L"rGenVelocityRange");
  p.rShrink = real(L"rShrink");
  p.rRevSpeed = real(L"rRevSpeed");
  p.rRevSpeedRange = real(L"rRevSpeedRange");
  p.rZoom = real(L"rZoom");
  p.rZoomRange = real(L"rZoomRange");
  p.pfFlickness[0] = {};
  p.pfFlickness[1] = {};
  BVSObject *flickness = FollowReferences(record->FindMember(L"pfFlickness"));
  // A structure is ruled out before the array cast, so a structure passed as pfFlickness counts as
  // no array and both flickers stay cleared.
  auto *array = flickness != nullptr && flickness->DynamicCast(BSL_RUNTIME_CLASS(BVSStructure)) == nullptr
                    ? static_cast<BVSArray *>(flickness->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)))
                    : nullptr;
  if (array != nullptr) {
    ObjectList &elements = array->Elements();
    // Elements past the second are ignored, and an array of one leaves the second flicker at its
    // cleared values.
    for (uint32_t k = 0; k < 2 && k < elements.count; ++k) ReadFlicker(elements.items[k], &p.pfFlickness[k]);
  }
  ReadVector(record, L"vGenSpeed", p.vGenSpeed);
  p.rGenSpeedRange = real(L"rGenSpeedRange");
  ReadVector(record, L"vStream", p.vStream);
  ReadVector(record, L"vGravity", p.vGravity);
  return p;
}

}  // namespace

// The native receives this pointer before state_ exists, so the particle state must not be reached
// through it until the constructor has finished. StepSimulation tests state_ for that reason among
// others.
BVSParticleSprite::BVSParticleSprite() : BVSSprite(new ParticleNative(this)) {
  state_ = std::make_unique<ParticleState>(SeedFromClock());
}

BVSParticleSprite::~BVSParticleSprite() {
  {
    // The native leaves its parent before the children are cleared, so the parent no longer links
    // to a sprite being torn down. The inner scope drops the lock before the state itself is
    // freed.
    SpriteSystemLockHold hold;
    if (native_ != nullptr) {
      if (MovenaGL::MGLSprite *parent = native_->GetParent()) parent->DetachChild(native_);
    }
    DestroyChildren();
  }
  state_.reset();
}

// Running out of memory becomes a null result instead of an exception, and Duplicate passes that
// null on to its caller.
BVSParticleSprite *BVSParticleSprite::Create() {
  try {
    return new BVSParticleSprite();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Milliseconds since SDL started, cut to 32 bits: the value wraps after about 49.7 days, and two
// sprites made within the same millisecond get the same seed.
uint32_t BVSParticleSprite::SeedFromClock() { return static_cast<uint32_t>(SDL_GetTicksNS() / 1000000); }

void BVSParticleSprite::DestroyChildren() {
  if (state_) state_->ClearChildrenNewestFirst();
}

const wchar_t *BVSParticleSprite::GetTypeName() const { return L"ParticleSprite"; }

BVSObject *BVSParticleSprite::IsTypeOf(const wchar_t *name) {
  if (name != nullptr && std::wcscmp(name, L"ParticleSprite") == 0) return this;
  return BVSSprite::IsTypeOf(name);
}

// A copy starts empty: nothing of the particle system is carried over.
BVSObject *BVSParticleSprite::Duplicate() { return Create(); }

// Exposes the references this class holds as elements with negative indices: -11 is the generator
// mask, -12 is image slot 0, -15 is slot 3. A slot beyond the current count gives null, and
// indices above -11 belong to the base class.
BVSObject *BVSParticleSprite::GetElementAt(int32_t elementIndex) {
  if (elementIndex == -11 || elementIndex <= -12) {
    SpriteSystemLockHold hold;
    if (!state_) return nullptr;
    if (elementIndex == -11) return &state_->generatorMask;
    const int64_t slot = -12 - int64_t{elementIndex};
    // The pointer leads into the slot itself, so it is good only as long as that slot exists.
    return slot < static_cast<int64_t>(state_->imageSlots.size()) ? &state_->imageSlots[slot]->reference : nullptr;
  }
  return BVSSprite::GetElementAt(elementIndex);
}

// Names match exactly, including case. CreateParticle sits at offset 5 and so resolves to 4101; a
// name not in the list goes on to the base class.
const char *BVSParticleSprite::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                     const wchar_t *name) {
  if (name != nullptr) {
    for (int32_t i = 0; i <= kLastParticleMethod - kFirstParticleMethod; ++i) {
      if (std::wcscmp(name, kParticleMethodNames[i]) == 0) {
        *functionIndex = kFirstParticleMethod + i;
        return nullptr;
      }
    }
  }
  return BVSSprite::ResolveMemberFunction(context, functionIndex, name);
}

const char *BVSParticleSprite::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                    ObjectList &arguments) {
  // Base class methods are passed on before the lock is taken here. The upper check matters too,
  // because PerformParticleMethod treats any index it does not recognise as the last method.
  if (functionIndex < kFirstParticleMethod) return BVSSprite::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex > kLastParticleMethod) return ParticleCode(3);
  SpriteSystemLockHold hold;
  return PerformParticleMethod(context, functionIndex, arguments);
}

// Rebuilds the slot's native image from its script reference. The old image is dropped first, so
// after any failure the slot has none, and an empty reference counts as success without an image.
const char *BVSParticleSprite::BindImage(ImageSlot &slot) {
  slot.image.reset();
  BVSObject *target = FollowReferences(slot.reference.GetTarget());
  if (target == nullptr) return nullptr;
  BVSResource *resource = BVSSpriteObjects::AsSpriteResource(target);
  if (resource == nullptr) return ParticleCode(3);
  MovenaGL::MGLImageObject *source = resource->GetImage();
  if (source == nullptr) return kNoDecodedImage;
  MovenaGL::MGLImageObject *reference = source->NewReference(nullptr, -1, 0);
  if (reference == nullptr) return ParticleCode(1);
  try {
    // A bad_alloc thrown while the slot takes over the new reference is reported as code 1 and
    // does not escape into the script call.
    slot.image.reset(reference);
  } catch (const std::bad_alloc &) {
    return ParticleCode(1);
  }
  return nullptr;
}

// Needs the system lock held and state_ present. Failures take two routes: a wrong argument count
// or type is returned as an error, while an unusable slot index, a failed image binding or failed
// generation is pushed as the method's integer result.
const char *BVSParticleSprite::PerformParticleMethod(BVSContextServices *context, int32_t index,
                                                     ObjectList &arguments) {
  using namespace BVSSpriteObjects;
  ParticleState &state = *state_;
  // Without the test, an empty list would wrap the unsigned count to 4294967295.
  const uint32_t count = arguments.count > 0 ? arguments.count - 1 : 0;  // entry 0 is the receiver
  int32_t value = 0;
  switch (index) {
    case 4096: {  // SetParticleImageLimit(count)
      if (count > 1) return BVSMessage::kArgumentCount;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &value)) return failed;
      // The unsigned cast makes a negative count very large, so a single comparison covers both
      // ends of the range.
      if (static_cast<uint32_t>(value) > ParticleState::kMaxImageSlots) return ParticleCode(3);
      state.SetImageLimit(static_cast<uint32_t>(value));
      return PushParticleResult(context, 0);
    }
    case 4097: {  // SetParticleImage(image, anchor, index)
      if (count > 3) return BVSMessage::kArgumentCount;
      if (const char *failed = SpriteIntegerArgument(arguments, 3, 0, &value)) return failed;
      if (value < 0 || static_cast<size_t>(value) >= state.imageSlots.size()) return PushParticleResult(context, 3);
      BVSObject *image = SpriteArgumentObject(arguments, 1);
      BVSResource *resource = image != nullptr ? AsSpriteResource(image) : nullptr;
      // Passing no image is allowed and empties the slot; only an object that is not a resource is
      // refused, before the slot is touched.
      if (image != nullptr && resource == nullptr) return ParticleCode(3);
      ImageSlot &slot = *state.imageSlots[static_cast<size_t>(value)];
      // The script reference is stored before binding, so if BindImage fails the slot keeps the
      // new reference and its previous anchor but has no image.
      slot.reference.SetReference(resource, context);
      if (const char *failed = BindImage(slot)) {
        // A result code travels inside the pointer value, so it is converted back to its number. A
        // real text such as kNoDecodedImage has no number and is pushed as 1.
        return PushParticleResult(context, BVSContext::IsResultCode(failed) ? reinterpret_cast<intptr_t>(failed) : 1);
      }
      if (BVSStructure *anchor = SpriteStructureArgument(arguments, 2, nullptr)) {
        slot.anchorX = anchor->GetMemberInteger(L"x", 0);
        slot.anchorY = anchor->GetMemberInteger(L"y", 0);
      } else {
        MovenaGL::MGLImageBufferInfo info = {};
        // With no anchor structure the anchor is the image's centre, rounded down: 65 by 33 gives
        // 32, 16. An empty slot or a failed query gives 0, 0.
        const bool known = slot.image != nullptr && slot.image->GetImageInfo(&info) == 0;
        slot.anchorX = known ? static_cast<int32_t>(info.width) / 2 : 0;
        slot.anchorY = known ? static_cast<int32_t>(info.height) / 2 : 0;
      }
      return PushParticleResult(context, 0);
    }
    case 4098: {  // SetParticleParameter(structure)
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSStructure *record = SpriteStructureArgument(arguments, 1, nullptr);
      if (record == nullptr) return ParticleCode(3);
      const ParticleParameters parameters = ReadParameters(record);
      // The record is read in full and tested before it is stored, so a refused one leaves the
      // running parameters and the failure flag alone.
      if (!parameters.IsValid()) return ParticleCode(3);
      state.parameters = parameters;
      state.simulationFailed = false;
      return PushParticleResult(context, 0);
    }
    case 4099: {  // SetParticleGeneratorMask(...)
      if (count > 7) return BVSMessage::kArgumentCount;
      // Only a call without a mask object gets through, and it clears the stored reference.
      if (SpriteArgumentObject(arguments, 1) != nullptr) return kMaskUnsupported;
      state.generatorMask.SetReference(nullptr, context);
      return PushParticleResult(context, 0);
    }
    case 4100: {  // SetParticleRectangle(rect)
      if (count != 1) return BVSMessage::kArgumentCount;
      BVSStructure *rect = SpriteStructureArgument(arguments, 1, nullptr);
      if (rect == nullptr) return ParticleCode(3);
      state.particleRect[0] = rect->GetMemberInteger(L"left", 0);
      state.particleRect[1] = rect->GetMemberInteger(L"top", 0);
      // Right and bottom fall back to -1, not 0, so an empty structure yields 0, 0, -1, -1 and
      // differs from one that gives zeros.
      state.particleRect[2] = rect->GetMemberInteger(L"right", -1);
      state.particleRect[3] = rect->GetMemberInteger(L"bottom", -1);
      return PushParticleResult(context, 0);
    }
    case 4101: {  // CreateParticle(count)
      if (count != 1) return BVSMessage::kArgumentCount;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &value)) return failed;
      if (value < 0) return ParticleCode(3);
      const MovenaGL::MGLSprite::Parameter &param = native_->GetParameter();
      // Particles start from the native sprite's current destination position, narrowed to float,
      // and may use any of the existing image slots.
      const bool made = state.Generate(static_cast<uint32_t>(value), static_cast<uint32_t>(state.imageSlots.size()),
                                       static_cast<float>(param.vDst[0]), static_cast<float>(param.vDst[1]));
      return PushParticleResult(context, made ? 0 : 3);
    }
    default: {  // 4102 SetParticleGenerator(rate)
      if (count != 1) return BVSMessage::kArgumentCount;
      if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &value)) return failed;
      if (value < 0) return ParticleCode(3);
      // Only the rate is stored here, with 0 accepted; clearing the flag below lets StepSimulation
      // run again after a failure.
      state.generationRate = static_cast<uint32_t>(value);
      state.simulationFailed = false;
      return PushParticleResult(context, 0);
    }
  }
}

// Takes the system lock itself, unlike PerformParticleMethod. On each early return elapsedMs is
// dropped and not saved for a later step.
void BVSParticleSprite::StepSimulation(uint32_t elapsedMs) {
  SpriteSystemLockHold hold;
  if (!state_ || native_ == nullptr) return;
  ParticleState &state = *state_;
  if (state.restoring || state.simulationFailed) return;
  if ((BVSSpriteObjects::LegacyAnimationFlags.load() & kAnimateEffects) == 0) return;
  std::vector<uint64_t> imageTimes;
  imageTimes.reserve(state.imageSlots.size());
  // One entry per slot, with 0 for a slot without an image, keeps the times lined up with the slot
  // indices.
  for (const auto &slot : state.imageSlots) imageTimes.push_back(slot->image ? slot->image->GetTotalTime() : 0);
  const MovenaGL::MGLSprite::Parameter &param = native_->GetParameter();
  if (!state.Step(elapsedMs, imageTimes, static_cast<float>(param.vDst[0]), static_cast<float>(param.vDst[1]))) {
    // Setting the flag makes later calls return near the top, so one failure is logged once and
    // not on every step.
    state.simulationFailed = true;
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "%s", kSimulationFailed);
  }
}
