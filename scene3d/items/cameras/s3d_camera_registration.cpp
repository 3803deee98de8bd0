// The dynamic camera, the camera-relative space and the camera controllers: creatable by class
// name, and by their scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/cameras/s3d_camera_controllers.h"
#include "scene3d/items/cameras/s3d_camera_relative_controller.h"
#include "scene3d/items/cameras/s3d_camera_relative_space.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/items/cameras/s3d_space_reference_controller.h"

namespace MovenaGL {

namespace {

// These constants exist for their constructors, which run during static initialisation and
// register each class record without any explicit call.
const MGLClassRegistration kDynamicCameraRegistration(S3DDynamicCamera::kClassRecord);
const MGLClassRegistration kRelativeSpaceRegistration(S3DCameraRelativeSpace::kClassRecord);
const MGLClassRegistration kRelativeControllerRegistration(S3DCameraRelativeController::kClassRecord);
const MGLClassRegistration kWiggleRegistration(S3DCameraWiggleController::kClassRecord);
const MGLClassRegistration kOffsetRegistration(S3DCameraOffsetController::kClassRecord);
const MGLClassRegistration kRelationRegistration(S3DCameraRelationController::kClassRecord);
const MGLClassRegistration kSpaceReferenceRegistration(S3DSpaceReferenceController::kClassRecord);

// Items and controllers go to separate registries, so a new class must be added to the table of
// its own kind.
const S3DCompositionManager::ClassRegistration kCameraItemTags[] = {
    {L"dynamic_camera", &S3DDynamicCamera::kClassRecord},
    {L"rel_camera_space", &S3DCameraRelativeSpace::kClassRecord},
};

// The tags for the wiggle, offset, relation and relative controllers repeat the names their
// constructors pass to the base class; change both together.
const S3DCompositionManager::ClassRegistration kCameraControllerTags[] = {
    {L"rel_camera_controller", &S3DCameraRelativeController::kClassRecord},
    {L"camera_wiggle", &S3DCameraWiggleController::kClassRecord},
    {L"camera_offset", &S3DCameraOffsetController::kClassRecord},
    {L"camera_passive_relation", &S3DCameraRelationController::kClassRecord},
    {L"space_referencer", &S3DSpaceReferenceController::kClassRecord},
};

// Does its work in the constructor, so that defining one object fills both registries. The row
// counts come from the array sizes, so a new row needs no other change here.
struct CameraTagTables {
  CameraTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kCameraItemTags,
                                             sizeof(kCameraItemTags) / sizeof(kCameraItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kCameraControllerTags,
                                             sizeof(kCameraControllerTags) / sizeof(kCameraControllerTags[0]));
  }
};
// Defined after the tables it reads, since objects within one source file are initialised in the
// order of their definitions.
const CameraTagTables kCameraTagTables;

}  // namespace

}  // namespace MovenaGL
