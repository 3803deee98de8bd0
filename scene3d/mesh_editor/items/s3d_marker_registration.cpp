// The marker item: creatable by class name, and by its scene-file tag in every composition
// manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kMarkerRegistration(S3DMarkerItemSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kMarkerItemTags[] = {
    {L"marker", &S3DMarkerItemSerializer::kClassRecord},
};

struct MarkerTagTables {
  MarkerTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kMarkerItemTags,
                                             sizeof(kMarkerItemTags) / sizeof(kMarkerItemTags[0]));
  }
};
const MarkerTagTables kMarkerTagTables;

}  // namespace

}  // namespace MovenaGL
