/*
 * Replaces the patches of a mesh with simplified ones, at most one per material slot. ApplyToMesh
 * has the mesh build its slots into render buffers, merges each used slot into one primitive,
 * clears the mesh, then reduces the merged indices and loads them into new patches. Whatever can
 * make it give up early comes before the clearing, because the old patches cannot be restored
 * afterwards. The reduction threshold and pass count come from the two parameters.
 */
#include "scene3d/mesh_modifiers/reduction/s3d_simple_mesh_reduction_controller.h"

#include <algorithm>
#include <memory>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"
#include "scene3d/model/reduction/s3d_simple_mesh_reduction.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
constexpr uint32_t kSlots = S3DMeshEditor::kLayerCount;

BSLObject *CreateSimpleMeshReductionController() { return new S3DSimpleMeshReductionController; }

const C::ParameterDescriptor kReductionEntries[] = {
    {L"reducing", C::typeScalar, C::attrConstant | C::attrUIScalarSlider, L"削減閾値", nullptr, 0, 1},
    {L"repetition", C::typeInteger, C::attrConstant, L"反復回数", nullptr, 0, 1},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSimpleMeshReductionController, "MovenaGL::S3DSimpleMeshReductionController",
                              CreateSimpleMeshReductionController, S3DMeshController)

S3DSimpleMeshReductionController::S3DSimpleMeshReductionController() : S3DMeshController(L"simple_mesh_reductor") {
  for (const C::ParameterDescriptor &d : kReductionEntries) AppendParameter(d);
}

double S3DSimpleMeshReductionController::GetRealValue(int64_t index) {
  return index == indexReducing ? reducing_ : Controller::GetRealValue(index);
}

int32_t S3DSimpleMeshReductionController::GetIntegerValue(int64_t index) {
  return index == indexRepetition ? repetition_ : Controller::GetIntegerValue(index);
}

void S3DSimpleMeshReductionController::SetRealValue(int64_t index, double value) {
  if (index == indexReducing) {
    reducing_ = value;
  } else {
    Controller::SetRealValue(index, value);
  }
}

void S3DSimpleMeshReductionController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRepetition) {
    repetition_ = value;
  } else {
    Controller::SetIntegerValue(index, value);
  }
}

S3DMeshEditor *S3DSimpleMeshReductionController::ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor * /*source*/) {
  S3DMeshEditorObject *ownerMesh = S3DMeshControllerOwner::GetMeshObject(*this);
  // No pass would leave every slot without faces: the mesh is better kept as it is.
  if (work == nullptr || ownerMesh == nullptr || repetition_ <= 0) return work;
  S3DMaterial *materials[kSlots];
  S3DMeshControllerOwner::GetMaterials(*this, materials);
  // `recorded` owns the buffers, while `targets` only lends their raw pointers to the build call,
  // so the buffers must outlive it.
  std::unique_ptr<S3DRenderBuffer> recorded[kSlots];
  S3DVertexBufferInterface *targets[kSlots];
  for (uint32_t k = 0; k < kSlots; ++k) {
    recorded[k] = std::make_unique<S3DRenderBuffer>();
    targets[k] = recorded[k].get();
  }
  uint64_t counts[kSlots] = {0, 0, 0, 0};
  work->BuildLayerMeshes(targets, materials, counts, ownerMesh->buildOptions, 0);
  // Every slot is merged before the mesh is touched: a slot that cannot be taken whole leaves
  // the mesh as it was rather than lose its patches.
  S3DPrimitiveMerger merged[kSlots];
  for (uint32_t k = 0; k < kSlots; ++k) {
    if (counts[k] != 0 && !S3DBooleanMeshEditor::MergeRecordedBatches(merged[k], *recorded[k])) return work;
  }
  for (auto &buffer : recorded) buffer.reset();
  work->RemoveAllPatches();
  // The early return above ensures a repetition of at least 1, so this limits the upper end only.
  const int32_t passes = std::min(repetition_, kMaxPasses);
  for (uint32_t k = 0; k < kSlots; ++k) {
    // A slot that received nothing gets no patch, so patch names can skip numbers: slots 0 and 2
    // give reducted_0 and reducted_2.
    if (counts[k] == 0) continue;
    S3DPrimitiveMerger &mesh = merged[k];
    // The index array is brought to exactly indexCount entries, the count handed to the reduction
    // with its pointer.
    mesh.indices.resize(mesh.indexCount);
    S3DSimpleMeshReduction reduction;
    S3DSimpleMeshReduction::Mesh input;
    input.primitiveType = static_cast<uint32_t>(mesh.type);
    input.vertexCount = mesh.vertexCount;
    input.indexCount = mesh.indexCount;
    // Taking the address of element 0 is not allowed on an empty vector, hence the null.
    input.positions = mesh.positions.empty() ? nullptr : &mesh.positions[0].x;
    input.indices = mesh.indices.data();
    lastPasses_ = 0;
    if (reduction.Analyze(input) == 0) {
      reduction.Reduce(reducing_);
      // The first pass uses the fresh analysis; later ones must analyse the reduced mesh again
      // first. With passes = 3, Reduce runs three times and lastPasses_ ends at 3. As it is reset
      // per slot, it finally tells of the last used slot, with 0 if that one was refused.
      for (lastPasses_ = 1; lastPasses_ < passes; ++lastPasses_) {
        reduction.Reanalyze();
        reduction.Reduce(reducing_);
      }
    }
    // A mesh the reduction refuses (no triangle list) gives a patch without faces.
    mesh.indices = reduction.GetIndices();
    mesh.indexCount = mesh.indices.size();
    auto *patch = new S3DMeshEditor::Patch();
    patch->name.Format(L"reducted_%d", static_cast<int>(k));
    patch->flags = S3DMeshEditor::Patch::kFixedNormals;
    // The patch keeps its slot number as layer, so the faces stay with the material slot they were
    // built from.
    patch->layer = k;
    // The merged data is loaded only once the mesh has accepted the patch.
    if (work->InsertPatchAt(work->GetPatchCount(), patch) >= 0) patch->LoadWorkBuffer(mesh);
  }
  work->MarkEdited();
  return work;
}

}  // namespace MovenaGL
