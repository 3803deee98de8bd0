// The formed sprite: the host of a skin page or of a basic form. The sprite core declares it
// with its id pass-through flag (FindSprite on an ancestor searches through it with the
// whole path); the form itself is hosted by the widgets built on it.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

class MGLSpriteFormed : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFormed)

 public:
  MGLSpriteFormed() = default;
  MGLSpriteFormed(const MGLSpriteFormed &source);
  MGLSpriteFormed &operator=(const MGLSpriteFormed &) = delete;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  // FindSprite of an ancestor also searches this sprite's children with the whole path.
  bool idPassThrough = false;
};

}  // namespace MovenaGL
