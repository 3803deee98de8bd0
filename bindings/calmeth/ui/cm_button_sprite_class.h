// `ButtonSprite`: the engine's push button, with its look record `ButtonSprite.ButtonStyle`
// and the script listener class `ButtonSprite.Listener`.
#pragma once

#include <atomic>

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"

namespace Calmeth {

class CMVirtualMachine;

class CMButtonSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMButtonSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;

  class ButtonStyleClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ButtonStyleClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  // The script listener: a plain object that remembers its machine. Buttons reach it through
  // a link they own (ListenerLink), which holds it counted.
  class Listener : public CMGenericObject {
    BSL_DECLARE_RUNTIME_CLASS(Listener)

   public:
    Listener(CMClass *cls, CMVirtualMachine *machine) : CMGenericObject(cls), machine_(machine) {}
    CMObject *Clone(CMContext *ctx) override;
    CMObject *CloneDeep(CMContext *ctx) override;
    CMVirtualMachine *GetMachine() const { return machine_; }
    std::atomic<int32_t> links{0};

   private:
    CMVirtualMachine *machine_;
  };

  class ListenerLink : public MovenaGL::MGLSpriteButtonListener {
    BSL_DECLARE_RUNTIME_CLASS(ListenerLink)

   public:
    explicit ListenerLink(Listener *listener);
    ~ListenerLink() override;
    ListenerLink(const ListenerLink &) = delete;
    ListenerLink &operator=(const ListenerLink &) = delete;
    Listener *GetListener() const { return listener_; }

    bool OnButtonPushed(MovenaGL::MGLSpriteButton *button, bool repeat) override;
    int32_t OnChangedButtonStatus(MovenaGL::MGLSpriteButton *button) override;
    void OnBeginDrag(MovenaGL::MGLSpriteButton *button, double x, double y) override;

   private:
    // False once only the buttons' links hold the listener: the script let it go.
    bool Live() const;

    Listener *listener_;
  };

  class ListenerClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ListenerClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
