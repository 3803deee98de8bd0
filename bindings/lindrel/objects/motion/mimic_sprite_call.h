// The bookkeeping of a mimic sprite's calls that give up the system lock while they wait: a
// call counts itself in flight for its span, and is refused once the sprite is ending.
#pragma once

#include <cstdint>

class BVSMimicSprite;

class MimicSpriteCall {
 public:
  explicit MimicSpriteCall(BVSMimicSprite &sprite);
  ~MimicSpriteCall();
  MimicSpriteCall(const MimicSpriteCall &) = delete;
  MimicSpriteCall &operator=(const MimicSpriteCall &) = delete;
  bool Admitted() const { return admitted_; }

 private:
  BVSMimicSprite &sprite_;
  bool admitted_ = false;
};

