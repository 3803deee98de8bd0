// `SpriteKeyListener`: a script object that receives a sprite's key, character, composition
// and command events, with its records `SpriteKeyListener.StartComposition` and
// `SpriteKeyListener.CompositionString`.
#pragma once

#include <atomic>

#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/string/s_string.h"

namespace Calmeth {

class CMVirtualMachine;
class CMSpriteKeyListener;

// The engine operations of one script key listener: each runs the script handler of its role.
class CMSpriteKeyHandlers : public MovenaGL::MGLSpriteKeyListener {
 public:
  explicit CMSpriteKeyHandlers(CMSpriteKeyListener *owner) : owner_(owner) {}

  bool OnKeyDown(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnKeyUp(MovenaGL::MGLSprite *sprite, uint32_t key, uint64_t flags) override;
  bool OnChar(MovenaGL::MGLSprite *sprite, uint16_t character) override;
  bool OnStartComposition(MovenaGL::MGLSprite *sprite, MovenaGL::MGLSpriteCompositionInfo *info) override;
  bool OnEndComposition(MovenaGL::MGLSprite *sprite) override;
  bool OnCompositionString(MovenaGL::MGLSprite *sprite,
                           const MovenaGL::MGLSpriteCompositionString *composition) override;
  bool OnCommand(MovenaGL::MGLSprite *sprite, const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                 bool overwritable) override;

 private:
  CMSpriteKeyListener *owner_;
};

class CMSpriteKeyListener : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteKeyListener)

 public:
  CMSpriteKeyListener(CMClass *cls, CMVirtualMachine *machine)
      : CMGenericObject(cls), machine_(machine), handlers_(this) {}

  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

  CMVirtualMachine *GetMachine() const { return machine_; }
  CMSpriteKeyHandlers &GetHandlers() { return handlers_; }
  // The face of the last composition form returned (written on the input thread only).
  SSystem::SString &GetFaceName() { return faceName_; }
  std::atomic<int32_t> links{0};

 private:
  CMVirtualMachine *machine_;
  CMSpriteKeyHandlers handlers_;
  SSystem::SString faceName_;
};

class CMSpriteKeyListenerClass : public CMClass {
  BSL_DECLARE_RUNTIME_CLASS(CMSpriteKeyListenerClass)

 public:
  using CMClass::CMClass;
  void DeclareMembers(CMContext *ctx) override;

  class StartCompositionClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(StartCompositionClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  class CompositionStringClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(CompositionStringClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };
};

}  // namespace Calmeth
