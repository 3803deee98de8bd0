// Resources as sprite method arguments: every script Resource answers, Sprites included.
#pragma once

#include "bindings/lindrel/objects/resources/bvs_resource.h"

namespace BVSSpriteObjects {

// The object as a Resource (references followed), or null.
BVSResource *AsSpriteResource(BVSObject *object);
// The image of a Resource argument, or null.
MovenaGL::MGLImageObject *ResourceImageOf(BVSObject *object);

}  // namespace BVSSpriteObjects
