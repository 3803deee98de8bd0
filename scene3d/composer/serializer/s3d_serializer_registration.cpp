// The space, light, camera and model serializers and the collider controller: creatable by
// class name, and by their scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/controller/s3d_collider_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "scene3d/composer/serializer/s3d_model_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kSpaceRegistration(S3DSceneComposer::SpaceSerializer::kClassRecord);
const MGLClassRegistration kLightRegistration(S3DSceneComposer::LightSerializer::kClassRecord);
const MGLClassRegistration kCameraRegistration(S3DSceneComposer::CameraSerializer::kClassRecord);
const MGLClassRegistration kModelRegistration(S3DSceneComposer::ModelSerializer::kClassRecord);
const MGLClassRegistration kColliderRegistration(S3DSceneComposer::ColliderController::kClassRecord);

const S3DCompositionManager::ClassRegistration kItemTags[] = {
    {L"space", &S3DSceneComposer::SpaceSerializer::kClassRecord},
    {L"light", &S3DSceneComposer::LightSerializer::kClassRecord},
    {L"camera", &S3DSceneComposer::CameraSerializer::kClassRecord},
    {L"model", &S3DSceneComposer::ModelSerializer::kClassRecord},
};
// Registered by tag too, so that a written collider controller reads back.
const S3DCompositionManager::ClassRegistration kControllerTags[] = {
    {L"collider_controller", &S3DSceneComposer::ColliderController::kClassRecord},
};

struct TagTables {
  TagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kItemTags,
                                             sizeof(kItemTags) / sizeof(kItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kControllerTags,
                                             sizeof(kControllerTags) / sizeof(kControllerTags[0]));
  }
};
const TagTables kTagTables;

}  // namespace

}  // namespace MovenaGL
