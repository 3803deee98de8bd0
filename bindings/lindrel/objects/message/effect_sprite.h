// The script class "EffectSprite": falling particles (snow, petals, sparks). The script adds
// emitters, each an image from a Resource and a ParticleParam; every particle is a plain native
// child sprite that falls through the area at its own speed, sways along a sine wave and is
// removed below the area. The native sprite's timer moves them. Everything is guarded by the
// system lock; every random value comes from the sprite's own MT19937.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "bindings/lindrel/objects/message/named_sprite.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"

namespace MovenaGL {
class MGLImageObject;
class MGLSprite;
}  // namespace MovenaGL

class EffectSprite : public NamedSprite {
  BSL_DECLARE_RUNTIME_CLASS(EffectSprite)

 public:
  // At most this many particles live at once.
  static constexpr size_t kMaxParticles = 1024;
  // Emitters whose Resource is referenced (and saved).
  static constexpr size_t kSavedEmitters = 4;
  // A tick advances the particles by at most this much.
  static constexpr uint32_t kMaxTickMs = 250;

  static const char kAddParticleArguments[];  // "EffectSprite.AddParticle needs an image and a ParticleParam"
  static const char kResourceWithoutImage[];  // "EffectSprite particle Resource has no image"

  struct ParticleEmitter {
    std::shared_ptr<MovenaGL::MGLImageObject> image;
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t generateCount = 0;
    int32_t initialCount = 0;
    double speedMin = 60, speedMax = 100;
    double amplitudeMin = 0, amplitudeMax = 0;
    double waveLengthMin = 400, waveLengthMax = 400;
    double spawnCredit = 0;
  };

  struct EffectParticle {
    std::unique_ptr<MovenaGL::MGLSprite> sprite;
    size_t emitterIndex = 0;
    double baseX = 0, y = 0, speed = 1, amplitude = 0, waveLength = 1, phase = 0;
  };

  class Native : public BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed> {
   public:
    void OnTimer(uint32_t elapsed) override;
    EffectSprite *owner = nullptr;  // cleared when the owner goes
  };

  EffectSprite();
  ~EffectSprite() override;

  Native *GetEffectNative() const { return static_cast<Native *>(native_); }

  BVSObject *Duplicate() override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  const char *CallNamedMethod(BVSContextServices *context, int32_t n, ObjectList &arguments) override;

  // Saving: up to four emitters with their Resources; particles, credits and the random state
  // are not kept. The commit adds the restored emitters again.
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

  // Takes the Resource's image, references the Resource (first four), spreads the initial
  // particles and places all. Null, an error text or a small code.
  const char *AddEmitter(ParticleEmitter emitter, BVSResource *resource, BVSContextServices *context);
  // Every particle, every emitter and the emitter references go.
  void RemoveAllParticles();
  // One particle of emitter e; nothing once the limit is reached.
  void SpawnParticle(size_t emitter, bool initialPlacement);
  // Moves the particles by elapsed milliseconds and spawns what the rates owe; under the lock.
  void Step(uint32_t elapsed);

  // U(a, b) from two outputs; V(a, b) is a without using any when a >= b.
  double Uniform(double a, double b);
  double Varied(double a, double b) { return a >= b ? a : Uniform(a, b); }

  std::vector<ParticleEmitter> emitters;
  BVSReference emitterRefs[kSavedEmitters];
  std::vector<ParticleEmitter> pendingEmitters;
  std::vector<std::unique_ptr<EffectParticle>> particles;
  std::mt19937 random;
  double areaWidth = 800.0, areaHeight = 600.0;

 private:
  void Place(EffectParticle &particle);
};
