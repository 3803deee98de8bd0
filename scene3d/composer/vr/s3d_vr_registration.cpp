// The VR classes: creatable by class name; the head controller and the controller model also by
// their scene-file tags in every composition manager made afterwards. The hand controller and
// the item-set space are linked to their runtime in code, so no file names them.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/vr/s3d_camera_hmd_position.h"
#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"
#include "scene3d/composer/vr/s3d_vr_item_set_space.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kHMDRegistration(S3DCameraHMDPosition::kClassRecord);
const MGLClassRegistration kModelRegistration(S3DVRControllerModelSerializer::kClassRecord);
const MGLClassRegistration kHandRegistration(S3DVRHandController::kClassRecord);
const MGLClassRegistration kItemSetRegistration(S3DVRItemSetSpace::kClassRecord);

const S3DCompositionManager::ClassRegistration kVRItemTags[] = {
    {L"vr_controller_model", &S3DVRControllerModelSerializer::kClassRecord},
};

const S3DCompositionManager::ClassRegistration kVRControllerTags[] = {
    {L"camera_hmd_position", &S3DCameraHMDPosition::kClassRecord},
};

struct VRTagTables {
  VRTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kVRItemTags,
                                             sizeof(kVRItemTags) / sizeof(kVRItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kVRControllerTags,
                                             sizeof(kVRControllerTags) / sizeof(kVRControllerTags[0]));
  }
};
const VRTagTables kVRTagTables;

}  // namespace

}  // namespace MovenaGL
