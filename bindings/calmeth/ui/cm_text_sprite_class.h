// `TextSprite`: a sprite that renders its text once into its own image, with the record
// `TextSprite.TextStyle` (box alignment, font, layout and decoration).
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMTextSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMTextSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;

  class TextStyleClass : public CMClass {
    BSL_DECLARE_RUNTIME_CLASS(TextStyleClass)

   public:
    using CMClass::CMClass;
    void DeclareMembers(CMContext *ctx) override;
  };

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
