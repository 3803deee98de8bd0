// The default edits of the mesh-editor interface, on the editor it answers.
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"

#include <algorithm>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

// Gives a mesh-editor interface its default behaviour by asking GetMeshEditor for the editor on
// each call and forwarding the edit to it. A null editor is an ordinary case: queries then answer
// 0, null or -1, and edits do nothing, except that adding or inserting a patch deletes it. The
// output, vertex buffer and material queries are stubs for derived classes to override. Grid edits
// work straight on the patch after marking the editor, while patch-list and point edits go mostly
// through the editor itself.
BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshEditorInterface, "MovenaGL::S3DMeshEditorInterface", BSLObject)

uint64_t S3DMeshEditorInterface::RefreshOutput(uint64_t, uint64_t) { return 0; }

S3DVertexBufferInterface *S3DMeshEditorInterface::GetLayerVertexBuffer(uint64_t) { return nullptr; }

S3DMaterial *S3DMeshEditorInterface::GetMaterial(uint64_t) { return nullptr; }

// Both outputs are overwritten with default-constructed values, so whatever the caller had in them
// is lost.
void S3DMeshEditorInterface::GetEditTransformation(Matrix3 &matrix, Vector3 &translation) {
  matrix = Matrix3{};
  translation = Vector3{};
}

uint64_t S3DMeshEditorInterface::GetPatchCount() const {
  const S3DMeshEditor *editor = GetMeshEditor();
  return editor != nullptr ? editor->patches.count : 0;
}

S3DMeshEditor::Patch *S3DMeshEditorInterface::GetPatchAt(int64_t index) const {
  const S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr || index < 0) return nullptr;
  return editor->GetPatch(static_cast<uint64_t>(index));
}

// The caller owns the new patch until it is added or inserted. It points into this editor's seam
// list, so it must not outlive the editor, and its weight map count is the editor's at this
// moment; later changes to the editor's maps do not reach a patch still held outside.
S3DMeshEditor::Patch *S3DMeshEditorInterface::CreatePatch() {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) return nullptr;
  auto *patch = new Patch;
  patch->seamList = &editor->seams;
  patch->weightMapCount = editor->GetWeightMapCount();
  return patch;
}

// Takes the patch over. Without an editor it is deleted, so after -1 the caller must not count on
// the pointer. The insert position is the current count: with 3 patches the new one is asked to go
// in at index 3.
int64_t S3DMeshEditorInterface::AddPatch(Patch *patch) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) {
    delete patch;
    return -1;
  }
  return editor->InsertPatchAt(editor->patches.count, patch);
}

int64_t S3DMeshEditorInterface::InsertPatchAt(uint64_t index, Patch *patch) {
  S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr) {
    // Ownership was already handed in with the call, so returning without the delete would leak
    // the patch.
    delete patch;
    return -1;
  }
  return editor->InsertPatchAt(index, patch);
}

void S3DMeshEditorInterface::RemovePatchAt(uint64_t index) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->RemovePatchAt(index);
}

int64_t S3DMeshEditorInterface::IndexOfPatch(const Patch *patch) const {
  const S3DMeshEditor *editor = GetMeshEditor();
  if (editor == nullptr || patch == nullptr) return -1;
  for (uint32_t i = 0; i < editor->patches.count; ++i) {
    // Compares addresses, so a copy with the same contents is not found.
    if (editor->patches.items[i] == patch) return i;
  }
  return -1;
}

void S3DMeshEditorInterface::SwapPatchOrder(uint64_t first, uint64_t second) {
  S3DMeshEditor *editor = GetMeshEditor();
  // Both positions are checked before the swap; one bad index leaves the order and the unsaved
  // mark as they were.
  if (editor == nullptr || first >= editor->patches.count || second >= editor->patches.count) return;
  std::swap(editor->patches.items[first], editor->patches.items[second]);
  editor->unsavedMark = 1;
}

namespace {

// Grid edits mark the editor first, as the patch's operation may change nothing.
template <class Edit>
void EditPatchGrid(S3DMeshEditor *editor, S3DMeshEditor::Patch *patch, Edit &&edit) {
  // A null editor stops the edit even if the patch is valid. Whether the patch belongs to this
  // editor is not checked, so that is up to the caller.
  if (editor == nullptr || patch == nullptr) return;
  editor->MarkEdited();
  edit(*patch);
}

}  // namespace

void S3DMeshEditorInterface::InsertLine(Patch *patch, uint64_t line, float t) {
  EditPatchGrid(GetMeshEditor(), patch, [&](Patch &p) { p.InsertLine(line, t); });
}

void S3DMeshEditorInterface::InsertColumn(Patch *patch, uint64_t column, float t) {
  EditPatchGrid(GetMeshEditor(), patch, [&](Patch &p) { p.InsertColumn(column, t); });
}

void S3DMeshEditorInterface::RemoveLine(Patch *patch, uint64_t line) {
  EditPatchGrid(GetMeshEditor(), patch, [&](Patch &p) { p.RemoveLine(line); });
}

void S3DMeshEditorInterface::RemoveColumn(Patch *patch, uint64_t column) {
  EditPatchGrid(GetMeshEditor(), patch, [&](Patch &p) { p.RemoveColumn(column); });
}

void S3DMeshEditorInterface::SwapLine(Patch *patch, uint64_t first, uint64_t second) {
  EditPatchGrid(GetMeshEditor(), patch, [&](Patch &p) { p.SwapLine(first, second); });
}

void S3DMeshEditorInterface::ChangeDegeneratedPointFlag(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->ChangeDegeneratedPointFlag(points.GetData(), points.GetLength(), flag);
}

void S3DMeshEditorInterface::ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->ShrinkPoints(points, flag);
}

void S3DMeshEditorInterface::UntiShrinkPoints(const PatchPoint &point) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->UntiShrinkPoints(point);
}

// The caller has already changed the vertices in place. The list is ignored here and serves
// overrides that need to know which points moved.
void S3DMeshEditorInterface::NotifyUpdateVertex(const SSystem::SArraySet<SelectPoint> &) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->MarkEdited();
}

void S3DMeshEditorInterface::NotifyUpdateFace(const SSystem::SArraySet<PatchFace> &) {
  if (S3DMeshEditor *editor = GetMeshEditor()) editor->MarkEdited();
}

}  // namespace MovenaGL
