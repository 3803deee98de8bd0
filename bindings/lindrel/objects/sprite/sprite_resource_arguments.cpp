#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"

namespace BVSSpriteObjects {

BVSResource *AsSpriteResource(BVSObject *object) {
  BVSObject *target = FollowReferences(object);
  if (target == nullptr || target->IsTypeOf(L"Resource") == nullptr) return nullptr;
  return static_cast<BVSResource *>(target->DynamicCast(BSL_RUNTIME_CLASS(BVSResource)));
}

MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object) {
  BVSResource *resource = AsSpriteResource(object);
  return resource != nullptr ? resource->GetImage() : nullptr;
}

}  // namespace BVSSpriteObjects
