/*
 * Joins a scene item with its serializer in one object: the constructor hands the item to the
 * serializer part and registers the object as the item's event listener, and the scene's update
 * runs the controllers' frame pass.
 */
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ItemBasicSerializer,
                            "MovenaGL::S3DSceneComposer::ItemBasicSerializer", S3DScene::Item,
                            S3DSceneComposer::ItemCommonSerializer)

S3DSceneComposer::ItemBasicSerializer::ItemBasicSerializer(const wchar_t *tagName,
                                                           const ParameterDescriptorTable *table)
    : ItemCommonSerializer(tagName, table, this) {
  // From here on the item's events can reach the controllers.
  SetEventListener(this);
}

// The serializer part goes first: its controllers may still look at the item.
S3DSceneComposer::ItemBasicSerializer::~ItemBasicSerializer() { SetEventListener(nullptr); }

void S3DSceneComposer::ItemBasicSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  PrepareFrameControllers(scene, elapsed);
}

}  // namespace MovenaGL
