// The script object instance controller: creatable by class name, and under both of its
// scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/script/s3d_scene_script_instance.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kSceneScriptInstanceRegistration(S3DSceneScriptInstance::kClassRecord);

// The older tag names the same class.
const S3DCompositionManager::ClassRegistration kScriptControllerTags[] = {
    {L"script_obj_instance", &S3DSceneScriptInstance::kClassRecord},
    {L"calmeth_instance", &S3DSceneScriptInstance::kClassRecord},
};

struct ScriptTagTables {
  ScriptTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kScriptControllerTags,
                                             sizeof(kScriptControllerTags) / sizeof(kScriptControllerTags[0]));
  }
};
const ScriptTagTables kScriptTagTables;

}  // namespace

}  // namespace MovenaGL
