/*
 * Stores a map name, a scale and a base weight as numbered parameters and passes them to
 * S3DDisplaceAlongNormals when the controller is applied. Positions change in the running mesh,
 * while the weights are read from the source mesh. The parameter indexes tie together the
 * constructor's list, the getters and the setters.
 */
#include "scene3d/mesh_modifiers/vertex/s3d_displacement_mesh_controller.h"

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/mesh_modifiers/vertex/s3d_mesh_vertex_blends.h"

namespace MovenaGL {

namespace {

BSLObject *CreateDisplacementMeshController() { return new S3DDisplacementMeshController; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDisplacementMeshController, "MovenaGL::S3DDisplacementMeshController",
                              CreateDisplacementMeshController, S3DMeshController)

S3DDisplacementMeshController::S3DDisplacementMeshController() : S3DMeshController(L"mesh_displacement") {
  using C = S3DSceneComposer;
  // The order of these calls must match the Index enum, 0 for the map, 1 for the scale and 2 for
  // the base weight, because the accessors below select by those numbers.
  AppendParameter({L"ref_weight_layer", C::typeSelector, 0x5, L"参照ウェイトマップ", nullptr, 0.0, 1.0});
  AppendParameter({L"disp_scale", C::typeScalar, 0x40, L"押し出しスケール", nullptr, 0.0, 10.0});
  AppendParameter({L"base_weight", C::typeScalar, 0x40, L"基準ウェイト値", nullptr, 0.0, 1.0});
}

S3DDisplacementMeshController::~S3DDisplacementMeshController() = default;

S3DMeshEditor *S3DDisplacementMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) {
  // With either mesh missing there is nothing to displace, and the chain goes on with work as it
  // came, null included.
  if (work == nullptr || source == nullptr) return work;
  return S3DDisplaceAlongNormals(*work, *source, weightLayer_, scale_, baseWeight_);
}

const wchar_t *S3DDisplacementMeshController::GetDisplayName(int64_t selector) const {
  return selector == 0 ? L"ディスプレイスメント" : nullptr;
}

double S3DDisplacementMeshController::GetRealValue(int64_t index) {
  return index == indexScale ? scale_ : index == indexBaseWeight ? baseWeight_ : 0.0;
}

const wchar_t *S3DDisplacementMeshController::GetStringValue(int64_t index) {
  return index == indexWeightLayer ? weightLayer_.GetWideCharArray() : nullptr;
}

void S3DDisplacementMeshController::SetRealValue(int64_t index, double value) {
  if (index == indexScale) scale_ = value;
  if (index == indexBaseWeight) baseWeight_ = value;
}

void S3DDisplacementMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  // Null is stored as an empty name. FindWeightMap then takes the first map whose name is empty or
  // missing, or map 0 if there is none.
  if (index == indexWeightLayer) weightLayer_ = SSystem::SString(text != nullptr ? text : L"");
}

bool S3DDisplacementMeshController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  // For the other parameters the test ends here with false, and choices is not touched.
  return index == indexWeightLayer && S3DMeshControllerOwner::ListWeightMaps(*this, choices);
}

}  // namespace MovenaGL
