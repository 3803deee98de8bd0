// The concrete editor: the interface's edits on itself, with the selection kept in step.
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshEditorObject, "MovenaGL::S3DMeshEditorObject", S3DMeshEditorInterface,
                            S3DMeshEditor)

S3DMeshEditorObject::~S3DMeshEditorObject() {
  SetOwnedObject(nullptr, false);
  // The members go next in the order stored blocks, editing buffers, collision set; the editor
  // base after them.
}

void S3DMeshEditorObject::SetOwnedObject(BSLObject *object, bool owned) {
  if (ownsObject_ && ownedObject_ != object) delete ownedObject_;
  ownedObject_ = object;
  ownsObject_ = owned && object != nullptr;
}

S3DVertexBufferInterface *S3DMeshEditorObject::GetLayerVertexBuffer(uint64_t layer) {
  return outputDelegate != nullptr ? outputDelegate->GetLayerVertexBuffer(layer) : nullptr;
}

S3DMaterial *S3DMeshEditorObject::GetMaterial(uint64_t slot) {
  return outputDelegate != nullptr ? outputDelegate->GetMaterial(slot) : nullptr;
}

void S3DMeshEditorObject::GetEditTransformation(Matrix3 &matrix, Vector3 &translation) {
  if (outputDelegate != nullptr) {
    outputDelegate->GetEditTransformation(matrix, translation);
    return;
  }
  matrix = Matrix3{};
  translation = Vector3{};
}

void S3DMeshEditorObject::RemovePatchAt(uint64_t index) {
  if (index < patches.count && selectedPatch >= 0) {
    const uint64_t selected = static_cast<uint64_t>(selectedPatch);
    if (selected == index) {
      selectedPatch = -1;
    } else if (selected > index) {
      --selectedPatch;
    }
  }
  S3DMeshEditor::RemovePatchAt(index);
}

void S3DMeshEditorObject::SwapPatchOrder(uint64_t first, uint64_t second) {
  if (first < patches.count && second < patches.count) {
    if (selectedPatch == static_cast<int64_t>(first)) {
      selectedPatch = static_cast<int64_t>(second);
    } else if (selectedPatch == static_cast<int64_t>(second)) {
      selectedPatch = static_cast<int64_t>(first);
    }
  }
  S3DMeshEditorInterface::SwapPatchOrder(first, second);
}

void S3DMeshEditorObject::UpdateMesh(const BuildOptions &options) {
  changedMark |= updateMark;
  S3DMeshEditor::UpdateMesh(options);
}

bool S3DMeshEditorObject::InsertWeightMap(uint64_t index, const char32_t *name) {
  const uint64_t before = GetWeightMapCount();
  if (!S3DMeshEditor::InsertWeightMap(index, name)) return false;
  // The map went to min(index, count): a selection at or behind that place moves up.
  const uint64_t at = index < before ? index : before;
  if (selectedWeightMap >= 0 && static_cast<uint64_t>(selectedWeightMap) >= at) ++selectedWeightMap;
  return true;
}

void S3DMeshEditorObject::RemoveWeightMaps(uint64_t index, uint64_t count) {
  const uint64_t maps = GetWeightMapCount();
  if (index < maps && count > 0 && selectedWeightMap >= 0) {
    const uint64_t removed = count < maps - index ? count : maps - index;
    const uint64_t selected = static_cast<uint64_t>(selectedWeightMap);
    if (selected >= index + removed) {
      selectedWeightMap -= static_cast<int64_t>(removed);
    } else if (selected >= index) {
      selectedWeightMap = -1;
    }
  }
  S3DMeshEditor::RemoveWeightMaps(index, count);
}

void S3DMeshEditorObject::SwapWeightMaps(uint64_t first, uint64_t second) {
  const uint64_t maps = GetWeightMapCount();
  if (first < maps && second < maps) {
    if (selectedWeightMap == static_cast<int64_t>(first)) {
      selectedWeightMap = static_cast<int64_t>(second);
    } else if (selectedWeightMap == static_cast<int64_t>(second)) {
      selectedWeightMap = static_cast<int64_t>(first);
    }
  }
  S3DMeshEditor::SwapWeightMaps(first, second);
}

}  // namespace MovenaGL
