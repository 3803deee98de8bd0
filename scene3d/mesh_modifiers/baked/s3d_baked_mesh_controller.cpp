/*
 * Stores one mesh as a binary parameter and, when the controller chain runs, overwrites the
 * running mesh with it. The parameter accessors pass the stored mesh to a shared helper that
 * converts it to and from text or bytes. The stored mesh is also exposed for editing, with this
 * controller as its output delegate. Refresh, material and transformation requests are therefore
 * passed on to the owner, and without an owner a refresh gives 0 and a material null.
 */
#include "scene3d/mesh_modifiers/baked/s3d_baked_mesh_controller.h"

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/mesh_modifiers/stored/s3d_stored_mesh_parameter.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The class has two bases, so the cast picks the S3DMeshController one on the way to BSLObject.
BSLObject *CreateBakedMeshController() { return static_cast<S3DMeshController *>(new S3DBakedMeshController); }

const C::ParameterDescriptor kBakedEntries[] = {
    {L"mesh_editor", C::typeBinary, C::attrConstant, L"メッシュ", nullptr, 0, 1},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBakedMeshController, "MovenaGL::S3DBakedMeshController", CreateBakedMeshController,
                              S3DMeshController, S3DMeshEditorInterface)

S3DBakedMeshController::S3DBakedMeshController() : S3DMeshController(L"baked_mesh") {
  // Entries go in the order of the Index enum, whose values the accessors compare with.
  for (const C::ParameterDescriptor &d : kBakedEntries) AppendParameter(d);
  baked_.outputDelegate = this;
}

S3DBakedMeshController::~S3DBakedMeshController() { baked_.storedBlocks.Clear(); }

const wchar_t *S3DBakedMeshController::GetStringValue(int64_t index) {
  return index == indexMesh ? S3DStoredMeshParameter::GetText(baked_) : nullptr;
}

uint32_t S3DBakedMeshController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexMesh ? S3DStoredMeshParameter::GetBinary(baked_, buffer, size) : 0;
}

void S3DBakedMeshController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexMesh) S3DStoredMeshParameter::SetText(baked_, text);
}

uint32_t S3DBakedMeshController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return index == indexMesh ? S3DStoredMeshParameter::SetBinary(baked_, buffer, size) : 0;
}

S3DMeshEditor *S3DBakedMeshController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor * /*source*/) {
  if (work == nullptr) return work;
  // The copy runs from baked_ to the running mesh, so baked_ stays unchanged and each run gives
  // the same result.
  work->CopyFrom(baked_);
  work->MarkEdited();
  return work;
}

uint64_t S3DBakedMeshController::RefreshOutput(uint64_t first, uint64_t second) {
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  return owner != nullptr ? owner->RefreshOutput(first, second) : 0;
}

S3DMaterial *S3DBakedMeshController::GetMaterial(uint64_t slot) {
  S3DMeshEditorInterface *owner = S3DMeshControllerOwner::GetInterface(*this);
  return owner != nullptr && slot < S3DMeshEditor::kLayerCount ? owner->GetMaterial(slot) : nullptr;
}

void S3DBakedMeshController::GetEditTransformation(Matrix3 &matrix, Vector3 &translation) {
  S3DMeshControllerOwner::GetTransformation(*this, matrix, translation);
}

}  // namespace MovenaGL
