// `SpriteTimer`: a per-tick callback of a sprite. A script derives from it, defines "onTimer"
// and adds an instance to a sprite; a true answer takes it off.
#pragma once

#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

namespace Calmeth {

class CMVirtualMachine;

// The script object: a plain object that remembers its machine (no reference: the machine
// outlives the objects it made).
class CMSpriteTimer : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteTimer)

 public:
  CMSpriteTimer(CMClass *cls, CMVirtualMachine *machine) : CMGenericObject(cls), machine_(machine) {}

  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

  // Runs "onTimer"(sprite, elapsed) now, on the calling thread.
  bool RunHandler(MovenaGL::MGLSprite *sprite, uint32_t elapsed);

 private:
  CMVirtualMachine *machine_;
};

// What a sprite holds for a script timer: the engine timer that the sprite owns, holding the
// script object counted. The sprite thereby never calls a freed object; a script object that
// only this link still holds has been let go by the script, and the link ends on the next tick
// without calling it.
class CMSpriteTimerLink : public MovenaGL::MGLSpriteTimer {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteTimerLink)

 public:
  explicit CMSpriteTimerLink(CMSpriteTimer *timer);
  ~CMSpriteTimerLink() override;
  CMSpriteTimerLink(const CMSpriteTimerLink &) = delete;
  CMSpriteTimerLink &operator=(const CMSpriteTimerLink &) = delete;

  bool OnTimer(MovenaGL::MGLSprite *sprite, uint32_t elapsed) override;
  CMSpriteTimer *GetTimer() const { return timer_; }

 private:
  CMSpriteTimer *timer_;
};

class CMSpriteTimerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteTimerClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
