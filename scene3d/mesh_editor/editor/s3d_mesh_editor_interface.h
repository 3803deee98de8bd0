// The one way anything outside the mesh editor edits a mesh: the editor it works on, where its
// output goes, and the patch-list, grid, point and notice edits. The edits have defaults that
// work on GetMeshEditor(), which classes holding a mesh of their own use as they stand; a
// bridge replays them on linked editors, the object keeps its selection in step with them.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_selection.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

class S3DMaterial;
class S3DVertexBufferInterface;

class S3DMeshEditorInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshEditorInterface)

 public:
  using Patch = S3DMeshEditor::Patch;
  using PatchPoint = S3DMeshEditor::PatchPoint;
  using SelectPoint = S3DMeshEditor::SelectPoint;
  using PatchFace = S3DMeshEditor::PatchFace;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;

  S3DMeshEditorInterface() = default;
  S3DMeshEditorInterface(const S3DMeshEditorInterface &) = delete;
  S3DMeshEditorInterface &operator=(const S3DMeshEditorInterface &) = delete;
  ~S3DMeshEditorInterface() override = default;

  // The edited mesh; may be null, and then every default edit does nothing.
  virtual const S3DMeshEditor *GetMeshEditor() const = 0;
  virtual S3DMeshEditor *GetMeshEditor() = 0;
  // Asks the owner to rebuild what it draws from the editor; the words are the owner's.
  virtual uint64_t RefreshOutput(uint64_t first, uint64_t second);
  // The vertex buffer of output layer 0 to 3, or null.
  virtual S3DVertexBufferInterface *GetLayerVertexBuffer(uint64_t layer);
  // The material of slot 0 to 3 of the item that shows the mesh, or null.
  virtual S3DMaterial *GetMaterial(uint64_t slot);
  // Where the edited mesh lies: identity and zero unless an owner says otherwise.
  virtual void GetEditTransformation(Matrix3 &matrix, Vector3 &translation);

  virtual uint64_t GetPatchCount() const;
  // Null out of range.
  virtual Patch *GetPatchAt(int64_t index) const;
  // A new patch bound to the editor, with its map count and no vertices, not yet in the list
  // (the caller owns it until it adds it). Null without an editor.
  virtual Patch *CreatePatch();
  // These take the patch: the editor deletes it when it cannot hold it. They answer the index
  // used, -1 when the patch is not in the list afterwards.
  virtual int64_t AddPatch(Patch *patch);
  virtual int64_t InsertPatchAt(uint64_t index, Patch *patch);
  virtual void RemovePatchAt(uint64_t index);
  // -1 when the patch is not in the list.
  virtual int64_t IndexOfPatch(const Patch *patch) const;
  // Exchanges two patches when both indices are in range.
  virtual void SwapPatchOrder(uint64_t first, uint64_t second);

  // Grid edits of one patch (the patch's own operations, which ignore indices out of range).
  virtual void InsertLine(Patch *patch, uint64_t line, float t);
  virtual void InsertColumn(Patch *patch, uint64_t column, float t);
  virtual void RemoveLine(Patch *patch, uint64_t line);
  virtual void RemoveColumn(Patch *patch, uint64_t column);
  virtual void SwapLine(Patch *patch, uint64_t first, uint64_t second);

  // Point edits; points naming patches of other editors are left out by the editor.
  virtual void ChangeDegeneratedPointFlag(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag);
  virtual void ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag);
  virtual void UntiShrinkPoints(const PatchPoint &point);

  // Notices that vertices or faces were changed in place: the editor is due an update.
  virtual void NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &points);
  virtual void NotifyUpdateFace(const SSystem::SArraySet<PatchFace> &faces);
};

}  // namespace MovenaGL
