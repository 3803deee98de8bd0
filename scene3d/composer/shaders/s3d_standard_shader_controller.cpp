/*
 * Writes the chosen shading type into the low byte of the render context's shading flags. The type
 * is set by name through SetStringValue, kept as an index, and turned into its flag byte when
 * ApplyShading runs. The target class parameter is handed on to the shared base class.
 */
#include "scene3d/composer/shaders/s3d_standard_shader_controller.h"

#include <cwchar>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateStandardShaderController() {
  return static_cast<S3DSceneComposer::Controller *>(new S3DStandardShaderController);
}

const C::ParameterDescriptor kShadingTypeDescriptor = {
    L"shading_type", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration,
    L"シェーディング", nullptr, 0, 1.0};

// Same order as ShadingType and as the byte table below, since one index serves all three.
const wchar_t *const kShadingNames[] = {L"no_shade", L"gouraud", L"phong"};
// The low byte of the shading flags for each shading type.
constexpr uint64_t kShadingBytes[] = {0, 2, 4};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DStandardShaderController, "MovenaGL::S3DStandardShaderController",
                              CreateStandardShaderController, S3DCommonShaderController)

S3DStandardShaderController::S3DStandardShaderController() : S3DCommonShaderController(L"standard_shader") {
  flags_ = flagAroundRenderModel;
  // The shading type is index 0 and the target class index 1, so this order must match Index.
  AppendParameter(kShadingTypeDescriptor);
  AppendTargetParameter();
}

S3DStandardShaderController::~S3DStandardShaderController() = default;

const wchar_t *S3DStandardShaderController::GetStringValue(int64_t index) {
  if (index == indexShadingType) {
    return shadingType_ >= 0 && shadingType_ < 3 ? kShadingNames[shadingType_] : nullptr;
  }
  if (IsTargetIndex(index)) return GetTargetName();
  return Controller::GetStringValue(index);
}

void S3DStandardShaderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexShadingType) {
    // Null or unknown text keeps the current shading.
    if (text == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) {
      if (std::wcscmp(text, kShadingNames[i]) == 0) shadingType_ = i;
    }
  } else if (IsTargetIndex(index)) {
    SetTargetName(text);
  }
}

bool S3DStandardShaderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexShadingType) {
    for (const wchar_t *name : kShadingNames) choices.AddCopy(name);
    return true;
  }
  if (IsTargetIndex(index)) {
    ListTargetNames(choices);
    return true;
  }
  return false;
}

const wchar_t *S3DStandardShaderController::GetParameterCategoryName(uint32_t category) {
  return category == 0 ? L"標準シェーダー" : nullptr;
}

void S3DStandardShaderController::ApplyShading(S3DScene *, int32_t, S3DRenderContextInterface *context) {
  // The range test also guards the table lookup below.
  if (context == nullptr || shadingType_ < 0 || shadingType_ > 2) return;
  const uint64_t flags = context->GetShadingFlag();
  // Only the low byte is replaced, so the other flags survive: 0x1204 with Gouraud becomes 0x1202.
  context->SetShadingFlag((flags & ~uint64_t{0xFF}) | kShadingBytes[shadingType_]);
}

}  // namespace MovenaGL
