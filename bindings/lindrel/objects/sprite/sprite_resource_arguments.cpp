#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"

#include "bindings/lindrel/objects/sprite/bvs_sprite.h"

namespace BVSSpriteObjects {

BVSObject *AsScriptType(BVSObject *object, const wchar_t *typeName) {
  BVSObject *target = FollowReferences(object);
  return target != nullptr ? target->IsTypeOf(typeName) : nullptr;
}

BVSResource *AsSpriteResource(BVSObject *object) {
  BVSObject *typed = AsScriptType(object, L"Resource");
  return typed != nullptr ? static_cast<BVSResource *>(typed->DynamicCast(BSL_RUNTIME_CLASS(BVSResource))) : nullptr;
}

BVSSprite *AsScriptSprite(BVSObject *object) {
  BVSObject *typed = AsScriptType(object, L"Sprite");
  return typed != nullptr ? static_cast<BVSSprite *>(typed->DynamicCast(BSL_RUNTIME_CLASS(BVSSprite))) : nullptr;
}

MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object) {
  BVSResource *resource = AsSpriteResource(object);
  return resource != nullptr ? resource->GetImage() : nullptr;
}

}  // namespace BVSSpriteObjects
