// The shader controllers: creatable by class name, and by their scene-file tags in every
// composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/shaders/s3d_shadow_depth_func_controller.h"
#include "scene3d/composer/shaders/s3d_simple_water_shader_controller.h"
#include "scene3d/composer/shaders/s3d_standard_shader_controller.h"
#include "scene3d/composer/shaders/s3d_user_shader_controller.h"

namespace MovenaGL {

namespace {

// Each goes to the front of the registry: the water controller ends up first.
const MGLClassRegistration kStandardShaderRegistration(S3DStandardShaderController::kClassRecord);
const MGLClassRegistration kUserShaderRegistration(S3DUserShaderController::kClassRecord);
const MGLClassRegistration kDepthFuncRegistration(S3DShadowDepthFuncController::kClassRecord);
const MGLClassRegistration kSimpleWaterRegistration(S3DSimpleWaterShaderController::kClassRecord);

const S3DCompositionManager::ClassRegistration kShaderControllerTags[] = {
    {L"standard_shader", &S3DStandardShaderController::kClassRecord},
    {L"user_shader", &S3DUserShaderController::kClassRecord},
    {L"depth_func", &S3DShadowDepthFuncController::kClassRecord},
    {L"wave8_shader", &S3DSimpleWaterShaderController::kClassRecord},
};

struct ShaderControllerTagTables {
  ShaderControllerTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kShaderControllerTags,
                                             sizeof(kShaderControllerTags) / sizeof(kShaderControllerTags[0]));
  }
};
const ShaderControllerTagTables kShaderControllerTagTables;

}  // namespace

}  // namespace MovenaGL
