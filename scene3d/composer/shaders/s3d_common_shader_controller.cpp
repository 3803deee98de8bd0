/*
 * Lets a derived controller apply its shading just before a model is drawn, limited to one render
 * class or open to all of them. The target is stored as a class number and exchanged as text
 * through two parallel tables. A derived class appends the target parameter to its own list, then
 * uses the remembered index to recognise it in its value accessors.
 */
#include "scene3d/composer/shaders/s3d_common_shader_controller.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

using C = S3DSceneComposer;

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCommonShaderController, "MovenaGL::S3DCommonShaderController",
                            S3DSceneComposer::Controller)

// "allways" is the scene files' spelling.
const wchar_t *const S3DCommonShaderController::kTargetNames[kTargetCount] = {
    L"allways",       L"backscape",     L"scape",         L"field",         L"static_item1",
    L"static_item2",  L"dynamic_item1", L"dynamic_item2", L"dynamic_item3", L"effect_item",
    L"layered_space", L"layered_item1", L"layered_item2", L"effect1",       L"effect2",
};
// Parallel to kTargetNames. After the first entry, the class is the position plus 5:
// "layered_space" at position 10 is class 15. Classes 0 to 5 have no name here.
const int32_t S3DCommonShaderController::kTargetClasses[kTargetCount] = {-1, 6,  7,  8,  9,  10, 11, 12,
                                                                         13, 14, 15, 16, 17, 18, 19};

const C::ParameterDescriptor S3DCommonShaderController::kTargetDescriptor = {
    L"target_class", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration,
    L"対象クラス",   nullptr,         0,
    1.0};

S3DCommonShaderController::S3DCommonShaderController(const wchar_t *tagName) : Controller(tagName) {}

S3DCommonShaderController::~S3DCommonShaderController() = default;

void S3DCommonShaderController::AppendTargetParameter() {
  // The count must be read before the append, as it is the index the new parameter will get: after
  // 20 parameters, the target is index 20.
  targetIndex_ = static_cast<int32_t>(GetParameterCount());
  AppendParameter(kTargetDescriptor);
}

// The item serializer hands the scene as the first event argument and its phase as the class.
void S3DCommonShaderController::OnBeforeRenderModel(S3DRenderContextInterface *context, int32_t phase,
                                                    ItemSerializer *, void *scene, void *) {
  S3DScene *s = static_cast<S3DScene *>(scene);
  // A null scene passes this test, so ApplyShading can receive null and must allow for it.
  if (skipInShadowPass_ && s != nullptr && s->renderingStage_ == S3DScene::stageShadowMap) return;
  if (targetClass_ == -1 || targetClass_ == phase) ApplyShading(s, phase, context);
}

const wchar_t *S3DCommonShaderController::GetTargetName() const {
  for (uint32_t i = 0; i < kTargetCount; ++i) {
    if (kTargetClasses[i] == targetClass_) return kTargetNames[i];
  }
  return nullptr;
}

void S3DCommonShaderController::SetTargetName(const wchar_t *text) {
  if (text == nullptr) return;
  for (uint32_t i = 0; i < kTargetCount; ++i) {
    // The comparison is exact, so "always" matches nothing and leaves the target alone, while
    // "allways" selects -1.
    if (std::wcscmp(text, kTargetNames[i]) == 0) {
      targetClass_ = kTargetClasses[i];
      return;
    }
  }
}

void S3DCommonShaderController::ListTargetNames(SSystem::SStringArray &choices) {
  for (const wchar_t *name : kTargetNames) choices.AddCopy(name);
}

}  // namespace MovenaGL
