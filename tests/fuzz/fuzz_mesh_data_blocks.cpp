// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Mesh data block lists from bytes: read as a binary form and as base64 text of those bytes;
// a form that reads is serialised, read again and must serialise to the same text, and its
// complete blocks go into a real vertex buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"

using MovenaGL::S3DMeshDataBlockList;

namespace {

std::u16string TextOf(const S3DMeshDataBlockList &list) {
  const SSystem::SString &t = list.GetText();
  return t.IsNull() ? std::u16string() : std::u16string(t.GetText(), t.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  S3DMeshDataBlockList list;
  const bool read = list.ReadBinary(data, size);
  const std::u16string first = TextOf(list.Serialize());
  if (read) {
    S3DMeshDataBlockList again;
    const std::wstring wide(first.begin(), first.end());
    if (!again.ReadBase64Text(wide.c_str())) abort();
    if (TextOf(again.Serialize()) != first) abort();
    MovenaGL::S3DVertexBuffer buffer;
    again.AddToVertexBuffer(&buffer);
  }
  // The bytes as text: mostly not base64, which must keep the text as given.
  std::wstring text(data, data + size);
  for (wchar_t &c : text) {
    if (c == 0) c = L'A';
  }
  S3DMeshDataBlockList fromText;
  if (!fromText.ReadBase64Text(text.c_str())) {
    const std::u16string kept = TextOf(fromText.Serialize());
    if (std::wstring(kept.begin(), kept.end()) != text) abort();
  }
  return 0;
}
