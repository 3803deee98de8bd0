// `RectangleSprite`: a sprite that shows one solid rectangle, with its record
// `RectangleSprite.RectStyle` (size and colour).
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMRectangleSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRectangleSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
