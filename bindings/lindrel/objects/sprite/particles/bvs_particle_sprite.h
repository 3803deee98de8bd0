// The game script's ParticleSprite: a Sprite whose native sprite runs a particle system on its
// timer and shows every particle through a plain child sprite. The script configures it with
// seven methods of its own (indices 4096..4102); every Sprite method works as on any sprite.
#pragma once

#include <cstdint>
#include <memory>

#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/particles/particle_state.h"

class BVSParticleSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(BVSParticleSprite)

 public:
  using ParticleParameters = BVSSpriteObjects::ParticleParameters;
  using ParticleState = BVSSpriteObjects::ParticleState;
  using Particle = BVSSpriteObjects::Particle;
  using Flicker = BVSSpriteObjects::ParticleFlicker;
  using ImageSlot = BVSSpriteObjects::ParticleImageSlot;
  using ParticleChild = BVSSpriteObjects::ParticleChild;
  class ParticleNative;

  static constexpr int32_t kFirstParticleMethod = 4096;
  static constexpr int32_t kLastParticleMethod = 4102;

  static const char kMaskUnsupported[];  // "Particle generator masks are not supported by this Android adapter"
  static const char kNoDecodedImage[];  // "Particle image resource has no decoded image"
  static const char kSimulationFailed[];  // "Particle simulation failed: invalid values or particle count limit"
  static const char kRestoreNotCommitted[];  // "Particle state has not finished restoration"
  static const char kMaskNotRestored[];  // "Saved Particle generator mask cannot be reconstructed"

  BVSParticleSprite();
  ~BVSParticleSprite() override;

  // The factory behind the script class "ParticleSprite"; null without memory.
  static BVSParticleSprite *Create();
  // Where a new sprite's random generator starts: the monotonic clock in ms, as 32 bits.
  static uint32_t SeedFromClock();

  // The caller holds the system lock.
  ParticleState &GetParticleState() { return *state_; }

  // Gives each child sprite its particle's frame, position, rotation, zoom and transparency.
  void UpdatePresentation();
  // One tick of the simulation, as the native's timer runs it.
  void StepSimulation(uint32_t elapsedMs);
  // Takes the slot's image again from the Resource its reference leads to: null, a message or
  // a small code.
  static const char *BindImage(ImageSlot &slot);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  // -11 the generator mask reference, -12 - i image slot i's; others as a Sprite's.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;

  // Saving (saved_particle_sprite.cpp): the Sprite part, then the whole particle system.
  // Reading only records (the simulation and the presentation wait); the commit takes the
  // slots' images again, committing the sprites they come from first.
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

 private:
  void DestroyChildren();
  const char *PerformParticleMethod(BVSContextServices *context, int32_t index, ObjectList &arguments);

  std::unique_ptr<ParticleState> state_;
};
