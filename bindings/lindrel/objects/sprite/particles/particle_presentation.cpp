// The pass before every frame that hands each particle to its child sprite: child i shows
// particle i, children are made and destroyed only as the particle count changes, and a
// child's frame image is made again only when its slot image or frame changes.
#include <algorithm>
#include <new>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"

namespace {

struct Fade {
  uint32_t transparency;
  double zoom;
};

// Fade-in from (nFadeTransparency, rFadeZoom) to the particle's own values, and the fade-out
// back towards them over the end of its life.
Fade FadeOf(const BVSSpriteObjects::ParticleParameters &p, const BVSSpriteObjects::Particle &particle) {
  double z = particle.zoom;
  uint64_t t = 0;
  const uint32_t age = particle.age;
  if (p.nFadein != 0 && age < p.nFadein) {
    const uint32_t w = p.nFadein - age;
    t = uint64_t{w} * p.nFadeTransparency / p.nFadein;
    z = z + w * (p.rFadeZoom - z) / p.nFadein;
  } else if (p.nFadeout != 0 && age > p.nDuration - p.nFadeout) {  // wraps: a longer fade never applies
    const uint32_t w = age - (p.nDuration - p.nFadeout);
    t = uint64_t{w} * p.nFadeTransparency / p.nFadeout;
    z = z + w * (p.rFadeZoom - z) / p.nFadeout;
  }
  return {static_cast<uint32_t>(std::min<uint64_t>(t, 256)), z};
}

}  // namespace

void BVSParticleSprite::UpdatePresentation() {
  BVSSpriteObjects::SpriteSystemLockHold hold;
  if (!state_ || native_ == nullptr) return;
  ParticleState &state = *state_;
  if (state.restoring) return;
  const size_t count = state.particles.size();
  while (state.children.size() > count) state.children.pop_back();
  try {
    state.children.reserve(count);
    while (state.children.size() < count) {
      auto child = std::make_unique<ParticleChild>();
      child->sprite = new MovenaGL::MGLSprite();
      child->sprite->SetEnable(false);
      state.children.push_back(std::move(child));
    }
  } catch (const std::bad_alloc &) {
    // Shown next frame, or never: the particles beyond the children are not drawn.
  }
  const MovenaGL::MGLSprite::Parameter &native = native_->GetParameter();
  const size_t shown = std::min(count, state.children.size());
  for (size_t i = 0; i < shown; ++i) {
    const Particle &particle = state.particles[i];
    ParticleChild &child = *state.children[i];
    MovenaGL::MGLSprite *sprite = child.sprite;
    if (sprite->GetParent() != native_) native_->AddChild(sprite);
    ImageSlot *slot = particle.image < state.imageSlots.size() ? state.imageSlots[particle.image].get() : nullptr;
    if (slot == nullptr || !slot->image) {
      sprite->SetVisible(false);
      continue;
    }
    const int64_t frame = slot->image->FrameFromMilliSec(particle.animationTime);
    if (child.cachedSource != slot->image.get() || child.cachedFrame != frame) {
      child.frameImage.reset(slot->image->NewReference(nullptr, frame, 0));
      child.cachedSource = slot->image.get();
      child.cachedFrame = frame;
      sprite->AttachImage(child.frameImage.get(), nullptr);
    }
    if (!child.frameImage) {
      sprite->SetVisible(false);
      continue;
    }
    const Fade fade = FadeOf(state.parameters, particle);
    MovenaGL::MGLSprite::Parameter param = sprite->GetParameter();
    param.nFlags = native.nFlags;
    param.vDst[0] = static_cast<double>(particle.position[0]) - native.vDst[0];
    param.vDst[1] = static_cast<double>(particle.position[1]) - native.vDst[1];
    param.vDst[2] = 0;
    param.vCenter[0] = slot->anchorX;
    param.vCenter[1] = slot->anchorY;
    param.vZoom[0] = fade.zoom;
    param.vZoom[1] = fade.zoom;
    param.zAngle = particle.angle;
    param.nTransparency = static_cast<int32_t>(fade.transparency);
    sprite->SetParameter(param);
    sprite->SetVisible(true);
  }
}
