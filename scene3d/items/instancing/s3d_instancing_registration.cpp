// The instancing classes: creatable by class name, and by their scene-file tags in every
// composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/instancing/s3d_composition_player_controller.h"
#include "scene3d/items/instancing/s3d_instance_entry_controller.h"
#include "scene3d/items/instancing/s3d_instance_rotation_controller.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/items/instancing/s3d_physics_instancing_controller.h"
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"

namespace MovenaGL {

namespace {

// These objects exist for what their constructors do during static initialisation; no other code
// here names them. A new instancing class needs a line of its own here as well as a tag row in one
// of the tables below.
const MGLClassRegistration kInstanceEntryRegistration(S3DInstanceEntryController::kClassRecord);
const MGLClassRegistration kMultiInstanceRegistration(S3DMultiInstanceSerializer::kClassRecord);
const MGLClassRegistration kInstanceRotationRegistration(S3DInstanceRotationController::kClassRecord);
const MGLClassRegistration kPhysicsInstancingRegistration(S3DOPhysicsInstancingController::kClassRecord);
const MGLClassRegistration kPlayerRegistration(S3DCompositionPlayerController::kClassRecord);
const MGLClassRegistration kQuickVisibleRegistration(S3DQuickVisibleFlagController::kClassRecord);

// The tag is the same text that the S3DMultiInstanceSerializer constructor passes to its base, so
// the two have to change together.
const S3DCompositionManager::ClassRegistration kInstancingItemTags[] = {
    {L"multi_instance", &S3DMultiInstanceSerializer::kClassRecord},
};

// Controllers go to a registry of their own. The tags are the spelling used in scene files and
// need not resemble the class names, so renaming a class leaves its row's tag alone.
const S3DCompositionManager::ClassRegistration kInstancingControllerTags[] = {
    {L"instance_entry", &S3DInstanceEntryController::kClassRecord},
    {L"physics_instance", &S3DOPhysicsInstancingController::kClassRecord},
    {L"instance_rotator", &S3DInstanceRotationController::kClassRecord},
    {L"timeline_controller", &S3DCompositionPlayerController::kClassRecord},
    {L"quick_vis_flag", &S3DQuickVisibleFlagController::kClassRecord},
};

struct InstancingTagTables {
  InstancingTagTables() {
    // The row count comes from the array itself, so adding a row to either table needs no other
    // edit.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kInstancingItemTags,
                                             sizeof(kInstancingItemTags) / sizeof(kInstancingItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kInstancingControllerTags,
                                             sizeof(kInstancingControllerTags) / sizeof(kInstancingControllerTags[0]));
  }
};
// Defined after both tables, because its constructor reads them and objects in one source file are
// initialised in the order of their definitions.
const InstancingTagTables kInstancingTagTables;

}  // namespace

}  // namespace MovenaGL
