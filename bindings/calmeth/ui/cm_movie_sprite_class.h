// `MovieSprite`: a sprite that plays a movie file through its own media player.
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMMovieSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMMovieSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;
  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
