// Resources as sprite method arguments: every script Resource answers, Sprites included.
#pragma once

#include "bindings/lindrel/objects/resources/bvs_resource.h"

class BVSSprite;

namespace BVSSpriteObjects {

// The object as a Resource (references followed; a script class derived from one gives its
// native part), or null.
BVSResource *AsSpriteResource(BVSObject *object);
// The object as a Sprite, the same way, or null.
BVSSprite *AsScriptSprite(BVSObject *object);
// The image of a Resource argument, or null.
MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object);

}  // namespace BVSSpriteObjects
