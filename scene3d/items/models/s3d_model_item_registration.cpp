// The dynamic model item and its pose controllers: creatable by class name, and by their
// scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"
#include "scene3d/items/models/s3d_ik_bone_track.h"
#include "scene3d/items/models/s3d_inertial_pose_controller.h"
#include "scene3d/items/models/s3d_lod_model_instance_controller.h"
#include "scene3d/items/models/s3d_lod_model_shader_controller.h"
#include "scene3d/items/models/s3d_model_partial_render_controller.h"
#include "scene3d/items/models/s3d_multi_model_serializer.h"
#include "scene3d/items/models/s3d_pose_track.h"

namespace MovenaGL {

namespace {

// These objects exist for what their constructors do: each registers one class record during
// static initialisation, before any code asks for the class by name.
const MGLClassRegistration kDynamicModelRegistration(S3DDynamicModelSerializer::kClassRecord);
const MGLClassRegistration kPoseTrackRegistration(S3DDynamicModelSerializer::PoseTrack::kClassRecord);
const MGLClassRegistration kIKBoneTrackRegistration(S3DDynamicModelSerializer::IKBoneTrack::kClassRecord);
const MGLClassRegistration kInertialPoserRegistration(S3DInertialPoseController::kClassRecord);
const MGLClassRegistration kMultiModelRegistration(S3DMultiModelSerializer::kClassRecord);
const MGLClassRegistration kPartialRendererRegistration(S3DModelPartialRenderController::kClassRecord);
const MGLClassRegistration kLODInstanceRendererRegistration(S3DLODModelInstanceController::kClassRecord);
const MGLClassRegistration kLODShaderRegistration(S3DLODModelShaderController::kClassRecord);

// Tags for the item registry. "multi_model" is also the tag that the S3DMultiModelSerializer
// constructor hands to its base, so the two must change together.
const S3DCompositionManager::ClassRegistration kModelItemTags[] = {
    {L"dynamic_model", &S3DDynamicModelSerializer::kClassRecord},
    {L"multi_model", &S3DMultiModelSerializer::kClassRecord},
};

// Tags for the controller registry. "partial_renderer" and "lod_user_shader" repeat the tags that
// those controllers' constructors use, and must stay equal to them.
const S3DCompositionManager::ClassRegistration kPoseControllerTags[] = {
    {L"pose_track", &S3DDynamicModelSerializer::PoseTrack::kClassRecord},
    {L"bone_ik", &S3DDynamicModelSerializer::IKBoneTrack::kClassRecord},
    {L"inertial_poser", &S3DInertialPoseController::kClassRecord},
    {L"partial_renderer", &S3DModelPartialRenderController::kClassRecord},
    {L"lod_instance_renderer", &S3DLODModelInstanceController::kClassRecord},
    {L"lod_user_shader", &S3DLODModelShaderController::kClassRecord},
};

// Carries no data; its constructor runs the registration once, when the single object below is
// initialised.
struct ModelItemTagTables {
  ModelItemTagTables() {
    // "vdraw_target" offers the items that draw dynamic models as variants.
    S3DDynamicModelSerializer::variantTargetClass = &S3DMultiModelSerializer::kClassRecord;
    // The row count comes from the array itself, 2 here, so a row added to the table is registered
    // without a further edit.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kModelItemTags,
                                             sizeof(kModelItemTags) / sizeof(kModelItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kPoseControllerTags,
                                             sizeof(kPoseControllerTags) / sizeof(kPoseControllerTags[0]));
  }
};
// Defined after both tables, which its constructor reads. Objects of one source file are
// initialised in the order of their definitions, so the tables are ready by then.
const ModelItemTagTables kModelItemTagTables;

}  // namespace

}  // namespace MovenaGL
