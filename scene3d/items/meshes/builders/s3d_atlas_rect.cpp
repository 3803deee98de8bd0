/*
 * Finds an image by name in the resource assets of the owner's composer and copies out its
 * rectangle. Each failing lookup returns before the first write to rect, so callers can preset a
 * default.
 */
#include "scene3d/items/meshes/builders/s3d_atlas_rect.h"

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace MovenaGL {

bool LookUpAtlasRect(S3DSceneComposer::ItemSerializer *owner, SSystem::SString &name, int32_t rect[4]) {
  if (owner == nullptr || name.GetLength() == 0) return false;
  S3DSceneComposer *composer = owner->GetComposer();
  if (composer == nullptr) return false;
  MGLImageObject *image = composer->GetResourceAssets().GetImage(name.GetWideCharArray());
  if (image == nullptr) return false;
  MGLRect found{0, 0, 1, 1};
  // Assigned afresh on a nonzero result, so nothing the failed call left in found reaches rect.
  if (image->GetReferenceRectOfAtlas(&found, -1) != 0) found = MGLRect{0, 0, 1, 1};
  rect[0] = found.x;
  rect[1] = found.y;
  rect[2] = found.width;
  rect[3] = found.height;
  return true;
}

}  // namespace MovenaGL
