// The rectangle of an atlas image resource that a mesh builder maps its texture coordinates
// into, looked up through the composer of the builder's item.
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

// Writes the whole-image rectangle (x, y, width, height) of the named image of the owner's
// composer, or (0, 0, 1, 1) when the image cannot give one. Without an owner, a composer or
// an image of that name the rectangle is left as it was; answers whether one was found.
bool LookUpAtlasRect(S3DSceneComposer::ItemSerializer *owner, SSystem::SString &name, int32_t rect[4]);

}  // namespace MovenaGL
