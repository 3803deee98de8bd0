// `WindowSprite`: the game window as a sprite, with its frame-update record
// `WindowSprite.UpdateParameter` and the stereo method names of `WindowSprite.Stereo3D`.
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMWindowSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMWindowSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;

  class Stereo3DClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(Stereo3DClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  // Sprite as the base, Window as an interface.
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
