// The "mesh_editor" parameter of the controllers that hold a mesh of their own: the mesh's
// block list as base64 text or as its binary form, written from the mesh first when the stored
// form is stale, and read back into the mesh when set.
#pragma once

#include <cstdint>

namespace MovenaGL {

class S3DMeshEditorObject;

namespace S3DStoredMeshParameter {

// The base64 text of the mesh's blocks; valid until the mesh is stored again.
const wchar_t *GetText(S3DMeshEditorObject &mesh);
// Without a buffer the size of the binary form; with 16 bytes its header; with exactly the
// size the whole form. 0 for any other size or a form past 4 GiB.
uint32_t GetBinary(S3DMeshEditorObject &mesh, void *buffer, uint32_t size);
// The mesh becomes what the text holds (null reads as empty).
void SetText(S3DMeshEditorObject &mesh, const wchar_t *text);
// The mesh becomes what the bytes hold; the byte count, or 0 when the form was refused.
uint32_t SetBinary(S3DMeshEditorObject &mesh, const void *buffer, uint32_t size);

}  // namespace S3DStoredMeshParameter
}  // namespace MovenaGL
