// The native sprite of a ParticleSprite: a callback sprite whose timer steps its owner's
// particles and whose before-frame pass hands them to the child sprites.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"

class BVSParticleSprite::ParticleNative final
    : public BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed> {
 public:
  explicit ParticleNative(BVSParticleSprite *owner) : owner_(owner) {}

  void OnTimer(uint32_t elapsed) override {
    owner_->StepSimulation(elapsed);
    LegacyCallbackSprite::OnTimer(elapsed);
  }
  void PrepareFrame() override {
    owner_->UpdatePresentation();
    LegacyCallbackSprite::PrepareFrame();
  }

 private:
  BVSParticleSprite *owner_;  // not owned; outlives the native
};
