/*
 * Publishes a weight map name, a direction and a coverage as three parameters and hands them to
 * S3DBlendNormalsToward, which does the vertex work. The accessors only move data between a
 * parameter index and its field, so ApplyToMesh uses whatever was set last. An index of another
 * type reads as a default and is ignored on writing.
 */
#include "scene3d/mesh_modifiers/vertex/s3d_normal_mesh_controller.h"

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/mesh_modifiers/vertex/s3d_mesh_vertex_blends.h"

namespace MovenaGL {

namespace {

BSLObject *CreateNormalMeshController() { return new S3DNormalMeshController; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DNormalMeshController, "MovenaGL::S3DNormalMeshController",
                              CreateNormalMeshController, S3DMeshController)

S3DNormalMeshController::S3DNormalMeshController() : S3DMeshController(L"mesh_normal") {
  using C = S3DSceneComposer;
  // Append in the order of the Index enum, because the accessors below pick their field by those
  // numbers.
  AppendParameter({L"ref_weight_layer", C::typeSelector, 0x5, L"参照ウェイトマップ", nullptr, 0.0, 1.0});
  AppendParameter({L"normal", C::typeDirection, 0x0, L"法線", nullptr, 0.0, 1.0});
  AppendParameter({L"coverage", C::typeScalar, 0x40, L"適用度", nullptr, 0.0, 1.0});
}

S3DNormalMeshController::~S3DNormalMeshController() = default;

S3DMeshEditor *S3DNormalMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) {
  // With either mesh missing there is nothing to blend, so the running mesh goes back untouched,
  // even if it is null.
  if (work == nullptr || source == nullptr) return work;
  return S3DBlendNormalsToward(*work, *source, weightLayer_, normal_, coverage_);
}

const wchar_t *S3DNormalMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"法線" : nullptr;
}

S3DSceneComposer::Vector3 S3DNormalMeshController::GetVectorValue(int64_t index) {
  S3DSceneComposer::Vector3 value;
  if (index == indexNormal) {
    for (int i = 0; i < 3; ++i) value.v[i] = normal_[i];
  }
  return value;
}

double S3DNormalMeshController::GetRealValue(int64_t index) { return index == indexCoverage ? coverage_ : 0.0; }

const wchar_t *S3DNormalMeshController::GetStringValue(int64_t index) {
  return index == indexWeightLayer ? weightLayer_.GetWideCharArray() : nullptr;
}

void S3DNormalMeshController::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  if (index != indexNormal) return;
  // The direction is kept as given, without being brought to unit length here.
  for (int i = 0; i < 3; ++i) normal_[i] = value.v[i];
}

void S3DNormalMeshController::SetRealValue(int64_t index, double value) {
  if (index == indexCoverage) coverage_ = value;
}

void S3DNormalMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  // Null text clears the name, so SString is built from a real string in both cases.
  if (index == indexWeightLayer) weightLayer_ = SSystem::SString(text != nullptr ? text : L"");
}

bool S3DNormalMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  // The test comes first, so the owner is not asked and the list stays as it was for other
  // parameters.
  return index == indexWeightLayer && S3DMeshControllerOwner::ListWeightMaps(*this, choices);
}

}  // namespace MovenaGL
