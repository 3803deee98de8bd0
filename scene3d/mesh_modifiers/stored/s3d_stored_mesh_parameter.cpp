/*
 * Converts a mesh to and from its saved form, with the mesh's own storedBlocks as the step
 * between. Reads first refresh the blocks when the mesh has unsaved changes, then encode them;
 * writes fill the blocks first and rebuild the mesh from them.
 */
#include "scene3d/mesh_modifiers/stored/s3d_stored_mesh_parameter.h"

#include <cstring>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace MovenaGL::S3DStoredMeshParameter {

namespace {

S3DMeshDataBlockList &Stored(S3DMeshEditorObject &mesh) {
  if (mesh.unsavedMark != 0) mesh.WriteMeshData(mesh.storedBlocks);
  return mesh.storedBlocks;
}

}  // namespace

const wchar_t *GetText(S3DMeshEditorObject &mesh) { return Stored(mesh).Serialize().text.GetWideCharArray(); }

uint32_t GetBinary(S3DMeshEditorObject &mesh, void *buffer, uint32_t size) {
  S3DMeshDataBlockList &list = Stored(mesh);
  uint32_t directory = 0;
  const uint64_t total = list.MeasureBinary(&directory);
  // Sizes travel as 32 bits with 0 for failure, and below 16 the subtraction for the header would
  // wrap.
  if (total > UINT32_MAX || total < 16) return 0;
  if (buffer == nullptr) return static_cast<uint32_t>(total);
  if (size == 16) {
    const uint32_t header[4] = {S3DMeshDataBlockList::kTagMeshEditor, 0, static_cast<uint32_t>(total - 16), 0};
    std::memcpy(buffer, header, sizeof header);
    return 16;
  }
  if (size != total) return 0;
  return list.WriteBinary(static_cast<uint8_t *>(buffer), size, directory) ? size : 0;
}

void SetText(S3DMeshEditorObject &mesh, const wchar_t *text) {
  mesh.storedBlocks.ReadBase64Text(text != nullptr ? text : L"");
  mesh.ReadMeshData(mesh.storedBlocks);
}

uint32_t SetBinary(S3DMeshEditorObject &mesh, const void *buffer, uint32_t size) {
  if (buffer == nullptr && size != 0) return 0;
  // The mesh is reread even after a refusal, so it follows whatever the blocks now hold.
  const bool read = mesh.storedBlocks.ReadBinary(static_cast<const uint8_t *>(buffer), size);
  mesh.ReadMeshData(mesh.storedBlocks);
  return read ? size : 0;
}

}  // namespace MovenaGL::S3DStoredMeshParameter
