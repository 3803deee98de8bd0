// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// The mesh editor's patch import: every block of a mesh data form read from the bytes is
// imported into a new patch, whose triangles must name its vertices; the patch is written as a
// stored block, which must read into a second patch with as many vertices and faces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "system/thread/system_locks.h"

using MovenaGL::S3DMeshDataBlockList;
using Patch = MovenaGL::S3DMeshEditor::Patch;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  S3DMeshDataBlockList list;
  list.ReadBinary(data, size);
  for (uint32_t b = 0; b < list.GetBlockCount() && b < 16; ++b) {
    Patch patch;
    patch.LoadMeshDataBlock(*list.GetBlock(b));
    if (patch.triangles.count % 3 != 0) std::abort();
    for (uint32_t i = 0; i < patch.triangles.count; ++i) {
      if (patch.triangles[i] >= patch.GetVertexCount()) std::abort();
    }
    S3DMeshDataBlockList::Block stored;
    patch.WriteBlock(stored);
    Patch back;
    if (!back.ReadBlock(stored, 0)) std::abort();
    if (back.GetVertexCount() != patch.GetVertexCount() || back.GetFaceCount() != patch.GetFaceCount()) std::abort();
  }
  return 0;
}
