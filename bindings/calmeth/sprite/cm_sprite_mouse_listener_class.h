// `SpriteMouseListener`: a script object that receives a sprite's mouse and touch input and
// keeps each pointer's last position and buttons.
#pragma once

#include <atomic>

#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

namespace Calmeth {

class CMVirtualMachine;
class CMSpriteMouseListener;

// The pointer records of one script listener, and the engine operations that run its script
// handlers after the records are brought up to date.
class CMSpriteMouseState : public MovenaGL::MGLSpriteMouseStateListener {
 public:
  explicit CMSpriteMouseState(CMSpriteMouseListener *owner) : owner_(owner) {}

  bool OnMouseMove(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  void OnMouseLeave(MovenaGL::MGLSprite *sprite, uint64_t flags) override;
  bool OnMouseWheel(MovenaGL::MGLSprite *sprite, int32_t delta, uint64_t flags, double x, double y) override;
  bool OnLButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnLButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnLButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnRButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnRButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnRButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnMButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnMButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool OnMButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterLButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterLButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterLButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterRButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterRButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterRButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterMButtonDown(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterMButtonUp(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;
  bool AfterMButtonDblClk(MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y) override;

 private:
  bool Pointer(const wchar_t *handler, MovenaGL::MGLSprite *sprite, uint64_t flags, double x, double y);

  CMSpriteMouseListener *owner_;
};

// The script object. Sprites reach it through links they own (see CMSpriteListenerLinks).
class CMSpriteMouseListener : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteMouseListener)

 public:
  CMSpriteMouseListener(CMClass *cls, CMVirtualMachine *machine)
      : CMGenericObject(cls), machine_(machine), state_(this) {}

  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

  CMVirtualMachine *GetMachine() const { return machine_; }
  CMSpriteMouseState &GetState() { return state_; }
  // Links of sprites that hold this listener; each holds one reference.
  std::atomic<int32_t> links{0};

 private:
  CMVirtualMachine *machine_;
  CMSpriteMouseState state_;
};

class CMSpriteMouseListenerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteMouseListenerClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;
};

}  // namespace Calmeth
