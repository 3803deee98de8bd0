// The sub-composition items: creatable by class name, and by their scene-file tags in every
// composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/subcomp/s3d_sub_comp_instance_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"

namespace MovenaGL {

namespace {

// Both registrations are namespace-scope constants, so their constructors run during static
// initialisation, without a call from elsewhere.
const MGLClassRegistration kSubCompositionRegistration(S3DSubCompositionSerializer::kClassRecord);
const MGLClassRegistration kSubCompInstanceRegistration(S3DSubCompInstanceSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kSubCompositionItemTags[] = {
    {L"sub_composition", &S3DSubCompositionSerializer::kClassRecord},
    {L"subcomp_instance", &S3DSubCompInstanceSerializer::kClassRecord},
};

// Exists only for its constructor: building the one constant of this type hands over the tag
// table.
struct SubCompositionTagTables {
  SubCompositionTagTables() {
    // The count is taken from the array, here 2, so a new row needs no second edit.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kSubCompositionItemTags,
                                             sizeof(kSubCompositionItemTags) / sizeof(kSubCompositionItemTags[0]));
  }
};
// Defined last: objects in one source file are initialised in order of definition, so both class
// registrations are constructed first.
const SubCompositionTagTables kSubCompositionTagTables;

}  // namespace

}  // namespace MovenaGL
