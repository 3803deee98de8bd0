// `MessageSprite`: message text revealed character by character, each character appearing with
// the view action of `MessageSprite.ViewActionStyle`; ruby, markup and an attached skin.
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMMessageSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMessageSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;

  class ViewActionStyleClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(ViewActionStyleClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
