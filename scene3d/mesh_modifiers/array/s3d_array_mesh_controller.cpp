#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

BSLObject *CreateArrayMeshController() { return new S3DArrayMeshController; }

const wchar_t *const kArrayAxes[] = {L"x", L"y", L"z"};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DArrayMeshController, "MovenaGL::S3DArrayMeshController", CreateArrayMeshController,
                              S3DMeshController)

S3DArrayMeshController::S3DArrayMeshController() : S3DMeshController(L"mesh_array") {
  using C = S3DSceneComposer;
  AppendParameter({L"position", C::typePosition, 0x3, L"基準座標", nullptr, 0.0, 1.0});
  AppendParameter({L"rotation", C::typeRotation, 0x1, L"基準回転", nullptr, 0.0, 1.0});
  AppendParameter({L"zoom", C::typeZoom, 0x1, L"基準拡大率", nullptr, 0.0, 1.0});
  AppendParameter({L"array_count", C::typeInteger, 0x1, L"配列数", nullptr, 0.0, 1.0});
  AppendParameter({L"keep_original", C::typeBoolean, 0x1, L"元メッシュを保持", nullptr, 0.0, 1.0});
  AppendParameter({L"copy_original", C::typeBoolean, 0x1, L"元メッシュを配列", nullptr, 0.0, 1.0});
  AppendParameter({L"move_delta", C::typePosition, 0x3, L"移動量", nullptr, 0.0, 1.0});
  AppendParameter({L"rot_center", C::typePosition, 0x3, L"回転中心", nullptr, 0.0, 1.0});
  AppendParameter({L"rot_axis", C::typeSelector, 0xd, L"回転軸", nullptr, 0.0, 1.0});
  AppendParameter({L"rot_angle", C::typeScalar, 0x41, L"回転角", nullptr, 0.0, 180.0});
  AppendParameter({L"zoom_delta", C::typeZoom, 0x1, L"拡大率差分", nullptr, 0.0, 1.0});
  AppendParameter({L"seam_flag", C::typeBoolean, 0x1, L"近接頂点縮退", nullptr, 0.0, 1.0});
  AppendParameter({L"seam_gap", C::typeScalar, 0x40, L"縮退許容距離", nullptr, 0.0, 1.0});
}

S3DArrayMeshController::~S3DArrayMeshController() = default;

S3DMeshEditor *S3DArrayMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) {
  if (work == nullptr) return work;
  return S3DMeshArrayModifier::Apply(*work, source != nullptr ? *source : *work, settings_);
}

const wchar_t *S3DArrayMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"複製配列" : nullptr;
}

double *S3DArrayMeshController::VectorOf(int64_t index) {
  switch (index) {
    case indexPosition:
      return settings_.position;
    case indexZoom:
      return settings_.zoom;
    case indexMoveDelta:
      return settings_.moveDelta;
    case indexRotationCenter:
      return settings_.rotationCenter;
    case indexZoomDelta:
      return settings_.zoomDelta;
    default:
      return nullptr;
  }
}

S3DSceneComposer::Matrix3 S3DArrayMeshController::GetMatrixValue(int64_t index) {
  S3DSceneComposer::Matrix3 value;
  if (index == indexRotation) {
    for (int i = 0; i < 9; ++i) value.m[i] = settings_.rotation[i];
  }
  return value;
}

S3DSceneComposer::Vector3 S3DArrayMeshController::GetVectorValue(int64_t index) {
  S3DSceneComposer::Vector3 value;
  if (const double *vector = VectorOf(index)) {
    for (int i = 0; i < 3; ++i) value.v[i] = vector[i];
  }
  return value;
}

double S3DArrayMeshController::GetRealValue(int64_t index) {
  if (index == indexRotationAngle) return settings_.rotationAngle;
  if (index == indexSeamGap) return settings_.seamGap;
  return 0.0;
}

int32_t S3DArrayMeshController::GetIntegerValue(int64_t index) { return index == indexCount ? settings_.count : 0; }

bool S3DArrayMeshController::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexKeepOriginal:
      return settings_.keepOriginal;
    case indexCopyOriginal:
      return settings_.copyOriginal;
    case indexSeamFlag:
      return settings_.seamFlag;
    default:
      return false;
  }
}

const wchar_t *S3DArrayMeshController::GetStringValue(int64_t index) {
  if (index != indexRotationAxis) return nullptr;
  const int32_t axis = settings_.rotationAxis;
  return axis >= 0 && axis < 3 ? kArrayAxes[axis] : nullptr;
}

void S3DArrayMeshController::SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) {
  if (index != indexRotation) return;
  for (int i = 0; i < 9; ++i) settings_.rotation[i] = value.m[i];
}

void S3DArrayMeshController::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  if (double *vector = VectorOf(index)) {
    for (int i = 0; i < 3; ++i) vector[i] = value.v[i];
  }
}

void S3DArrayMeshController::SetRealValue(int64_t index, double value) {
  if (index == indexRotationAngle) settings_.rotationAngle = value;
  if (index == indexSeamGap) settings_.seamGap = value;
}

void S3DArrayMeshController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexCount) settings_.count = value;
}

void S3DArrayMeshController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexKeepOriginal) settings_.keepOriginal = value;
  if (index == indexCopyOriginal) settings_.copyOriginal = value;
  if (index == indexSeamFlag) settings_.seamFlag = value;
}

void S3DArrayMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexRotationAxis || text == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (std::wcscmp(text, kArrayAxes[i]) == 0) settings_.rotationAxis = i;
  }
}

bool S3DArrayMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexRotationAxis) return false;
  for (const wchar_t *axis : kArrayAxes) choices.AddCopy(SSystem::SString(axis));
  return true;
}

}  // namespace MovenaGL
