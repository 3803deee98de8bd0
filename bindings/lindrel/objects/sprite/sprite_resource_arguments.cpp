/*
 * Turns script objects into native Resources or Sprites by type name through AsScriptNative;
 * ResourceImageOf goes on to the image, so its null means either no Resource or a Resource without
 * an image.
 */
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"

#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSSpriteObjects {

BVSResource *AsSpriteResource(BVSObject *object) { return AsScriptNative<BVSResource>(object, L"Resource"); }

BVSSprite *AsScriptSprite(BVSObject *object) { return AsScriptNative<BVSSprite>(object, L"Sprite"); }

MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object) {
  BVSResource *resource = AsSpriteResource(object);
  return resource != nullptr ? resource->GetImage() : nullptr;
}

}  // namespace BVSSpriteObjects
