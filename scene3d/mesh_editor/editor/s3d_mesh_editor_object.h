// The ordinary concrete editor: a mesh editor with its edit interface and the editing state its
// owners (the mesh-editor item, the mesh modifiers) keep beside it: the selected patch and
// weight map, which follow the patch and map edits; the point selection; a collision set for
// picking; the stored block form. Output queries go to a delegate, usually the owner's bridge.
#pragma once

#include <cstdint>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/object/s_array.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

class S3DMeshEditorObject : public S3DMeshEditorInterface, public S3DMeshEditor {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshEditorObject)

 public:
  using Patch = S3DMeshEditor::Patch;
  using PatchPoint = S3DMeshEditor::PatchPoint;
  using SelectPoint = S3DMeshEditor::SelectPoint;
  using PatchFace = S3DMeshEditor::PatchFace;

  // The smallest and largest position and texture coordinate of the selection.
  struct SelectionBounds {
    Patch::Vector3 minPosition{0, 0, 0};
    Patch::Vector3 maxPosition{0, 0, 0};
    Patch::TexCoord minTexCoord{0, 0};
    Patch::TexCoord maxTexCoord{0, 0};
  };

  S3DMeshEditorObject() = default;
  // Releases the owned object (when owned), the stored blocks, the editing buffers, the
  // collision set, then the editor.
  ~S3DMeshEditorObject() override;

  const S3DMeshEditor *GetMeshEditor() const override { return this; }
  S3DMeshEditor *GetMeshEditor() override { return this; }
  uint64_t RefreshOutput(uint64_t, uint64_t) override { return 0; }
  // These go to the delegate; without one: null, null, identity and zero.
  S3DVertexBufferInterface *GetLayerVertexBuffer(uint64_t layer) override;
  S3DMaterial *GetMaterial(uint64_t slot) override;
  void GetEditTransformation(Matrix3 &matrix, Vector3 &translation) override;

  // The interface's edits on this editor (both bases name them; these are the ones meant).
  uint64_t GetPatchCount() const override { return S3DMeshEditorInterface::GetPatchCount(); }
  Patch *GetPatchAt(int64_t index) const override { return S3DMeshEditorInterface::GetPatchAt(index); }
  Patch *CreatePatch() override { return S3DMeshEditorInterface::CreatePatch(); }
  int64_t AddPatch(Patch *patch) override { return S3DMeshEditorInterface::AddPatch(patch); }
  int64_t InsertPatchAt(uint64_t index, Patch *patch) override {
    return S3DMeshEditorInterface::InsertPatchAt(index, patch);
  }
  // A selected patch behind the removed one moves down; the removed one leaves no selection.
  void RemovePatchAt(uint64_t index) override;
  int64_t IndexOfPatch(const Patch *patch) const override { return S3DMeshEditorInterface::IndexOfPatch(patch); }
  // The selection follows its patch.
  void SwapPatchOrder(uint64_t first, uint64_t second) override;
  void InsertLine(Patch *patch, uint64_t line, float t) override { S3DMeshEditorInterface::InsertLine(patch, line, t); }
  void InsertColumn(Patch *patch, uint64_t column, float t) override {
    S3DMeshEditorInterface::InsertColumn(patch, column, t);
  }
  void RemoveLine(Patch *patch, uint64_t line) override { S3DMeshEditorInterface::RemoveLine(patch, line); }
  void RemoveColumn(Patch *patch, uint64_t column) override { S3DMeshEditorInterface::RemoveColumn(patch, column); }
  void SwapLine(Patch *patch, uint64_t first, uint64_t second) override {
    S3DMeshEditorInterface::SwapLine(patch, first, second);
  }
  void ChangeDegeneratedPointFlag(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) override {
    S3DMeshEditorInterface::ChangeDegeneratedPointFlag(points, flag);
  }
  void ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) override {
    S3DMeshEditorInterface::ShrinkPoints(points, flag);
  }
  void UntiShrinkPoints(const PatchPoint &point) override { S3DMeshEditorInterface::UntiShrinkPoints(point); }
  void NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points) override {
    S3DMeshEditorInterface::NotifyUpdateVertex(points);
  }
  void NotifyUpdateFace(const SSystem::SArraySet<PatchFace> &faces) override {
    S3DMeshEditorInterface::NotifyUpdateFace(faces);
  }

  // The editor's own four, keeping the changed mark and the selected map in step; calls
  // through the editor base reach these too.
  void UpdateMesh(const BuildOptions &options) override;
  // A selected map at or behind the index moves up.
  bool InsertWeightMap(uint64_t index, const char32_t *name) override;
  // A selected map behind the removed ones moves down; a removed one leaves no selection.
  void RemoveWeightMaps(uint64_t index, uint64_t count) override;
  // The selection follows its map.
  void SwapWeightMaps(uint64_t first, uint64_t second) override;

  // Takes `object` (deleted with this one when `owned`), releasing the one held before.
  void SetOwnedObject(BSLObject *object, bool owned);
  BSLObject *GetOwnedObject() const { return ownedObject_; }

  // Set by every update that had work to do; the owner clears it when it took the output.
  uint8_t changedMark = 0;
  // The owner's mesh settings for its updates and builds.
  BuildOptions buildOptions;
  S3DCollision collision;  // picking
  // Editing state the owners rebuild and use; sorted by patch, then vertex.
  SSystem::SArraySet<SelectPoint> selection;
  SSystem::SArray<SelectPoint> selectionCopy;
  SSystem::SArray<float> selectionWeights;  // per patch
  SelectionBounds selectionBounds;
  int64_t selectedPatch = -1;      // -1 none
  int64_t selectedWeightMap = -1;  // -1 none
  S3DMeshDataBlockList storedBlocks;
  // Receives the output queries; not owned, may be null.
  S3DMeshEditorInterface *outputDelegate = nullptr;

 private:
  BSLObject *ownedObject_ = nullptr;
  bool ownsObject_ = false;
};

}  // namespace MovenaGL
