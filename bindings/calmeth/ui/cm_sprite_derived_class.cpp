/*
 * Gives a class that has no base yet the script class Sprite, then runs the generic
 * initialization; a base set earlier is kept.
 */
#include "bindings/calmeth/ui/cm_sprite_derived_class.h"

#include "calmeth/interpreter/cm_context.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSpriteDerivedClass, "Calmeth::CMSpriteDerivedClass", CMGenericNativeObjectClass)

void CMSpriteDerivedClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr && ctx != nullptr) {
    if (CMClass *sprite = ctx->FindClass(L"Sprite")) SetBaseClass(ctx, sprite);
  }
  CMGenericNativeObjectClass::Initialize(ctx);
}

}  // namespace Calmeth
