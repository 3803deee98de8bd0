// `RenderableSprite`: a sprite whose tick, drawing, extent and hit test a script class writes
// by overriding onTimer, onRender, getRenderRect and isHitTest.
#pragma once

#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

namespace Calmeth {

class CMRenderableSpriteClass : public CMSpriteDerivedClass {
  BSL_DECLARE_RUNTIME_CLASS(CMRenderableSpriteClass)

 public:
  using CMSpriteDerivedClass::CMSpriteDerivedClass;

  // The engine sprite that calls the script (cm_renderable_sprite.h).
  class Sprite;

  void DeclareMembers(CMContext *ctx) override;
  bool CastNativeObject(BSLObject *object) override;
};

}  // namespace Calmeth
