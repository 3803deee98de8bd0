// Resources as sprite method arguments: every script Resource answers, Sprites included.
#pragma once

#include "bindings/lindrel/objects/resources/bvs_resource.h"

class BVSSprite;

namespace BVSSpriteObjects {

// The object of that type a script object stands for (references followed): the object
// itself, or, for an instance of a script class derived from a native class, the part that
// holds the native base. Null when it is of no such type.
BVSObject *AsScriptType(BVSObject *object, const wchar_t *typeName);
// The object as a Resource (references followed), or null.
BVSResource *AsSpriteResource(BVSObject *object);
// The object as a Sprite (references followed), or null.
BVSSprite *AsScriptSprite(BVSObject *object);
// The image of a Resource argument, or null.
MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object);

}  // namespace BVSSpriteObjects
