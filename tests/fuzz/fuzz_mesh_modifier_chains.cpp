// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Chains of mirror and array modifiers over a mesh read from bytes, run as an item's rebuild
// runs them (a private copy passed from one to the next, the read mesh as the source), then a
// build and a write and read of the result. Input: one byte n, then n % 9 records of 8 bytes
// (byte 0 even: a mirror, odd: an array; the rest its settings, see Mirror and Array below),
// then the binary block list of the mesh. After every step every patch's arrays must agree
// with its counts and every seam point name a vertex of a patch of the mesh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_modifiers/array/s3d_mesh_array_modifier.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mesh_mirror_modifier.h"

namespace {

using namespace MovenaGL;
using Patch = S3DMeshEditor::Patch;

void Fail(int line) {
  std::fprintf(stderr, "rule at line %d broken\n", line);
  std::abort();
}
#define Check(holds) ((holds) ? (void)0 : Fail(__LINE__))

void CheckEditor(const S3DMeshEditor &editor) {
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    const uint64_t v = patch.GetVertexCount();
    Check(patch.normals.count >= v && patch.texCoords.count >= v && patch.colors.count >= v);
    Check(patch.weightMaps.count == patch.weightMapCount * v && patch.weightMapCount == editor.GetWeightMapCount());
    for (uint32_t t = 0; t < patch.triangles.count; ++t) Check(patch.triangles[t] < v);
  }
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = editor.seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      const Patch *patch = editor.FindPatch(seam->points[p].patch);
      Check(patch != nullptr && seam->points[p].vertex < patch->GetVertexCount());
    }
  }
}

float Signed(uint8_t byte, float scale) { return static_cast<float>(static_cast<int8_t>(byte)) * scale; }

void Mirror(S3DMeshEditor &work, const uint8_t *b) {
  S3DMeshMirrorModifier::Settings s;
  s.axis = b[1] % 4;  // 3 is no axis
  s.seamFlag = (b[2] & 1) != 0;
  s.mirrorWeight = (b[2] & 2) != 0;
  s.nameRule = b[3] % 4;
  s.seamGap = b[4] / 64.0;
  s.basePosition[b[1] % 3] = Signed(b[5], 1.0f / 16);
  if ((b[6] & 1) != 0) s.rightName = SSystem::SString();
  const S3DMeshMirrorModifier::Placement placement{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {Signed(b[7], 0.25f), 0, 0}};
  S3DMeshMirrorModifier::Apply(work, s, (b[2] & 4) != 0 ? &placement : nullptr);
}

void Array(S3DMeshEditor &work, const S3DMeshEditor &source, const uint8_t *b) {
  S3DMeshArrayModifier::Settings s;
  s.count = b[1] | (b[2] << 8);
  s.keepOriginal = (b[3] & 1) != 0;
  s.copyOriginal = (b[3] & 2) != 0;
  s.seamFlag = (b[3] & 4) != 0;
  s.rotationAxis = (b[3] >> 3) % 4;
  s.rotationAngle = Signed(b[4], 3.0f);
  s.moveDelta[0] = Signed(b[5], 0.125f);
  s.seamGap = b[6] / 64.0;
  for (double &z : s.zoomDelta) z = b[7] / 64.0;
  S3DMeshArrayModifier::Apply(work, source, s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t steps = data[0] % 9;
  if (size < 1 + 8 * steps) return 0;
  S3DMeshDataBlockList list;
  list.ReadBinary(data + 1 + 8 * steps, size - 1 - 8 * steps);
  S3DMeshEditor source;
  source.ReadMeshData(list);
  // A stored grid of zero columns and some billion lines reads as an empty grid, but the
  // normal computation still walks every line (a fault of the patch, reported apart); copies
  // multiply that time. Such meshes are left to the mesh-editor targets.
  for (uint32_t i = 0; i < source.GetPatchCount(); ++i) {
    const Patch &patch = *source.GetPatch(i);
    if (patch.columns > patch.GetVertexCount() || patch.lines > patch.GetVertexCount()) return 0;
  }
  S3DMeshEditor work;
  work.CopyFrom(source);
  for (size_t k = 0; k < steps; ++k) {
    const uint8_t *record = data + 1 + 8 * k;
    if ((record[0] & 1) == 0) {
      Mirror(work, record);
    } else {
      Array(work, source, record);
    }
    CheckEditor(work);
  }
  S3DMeshEditor::BuildOptions options;
  options.flags = data[0] & 7u;
  options.edgeAngle = 60.0f;
  S3DVertexBufferInterface *const buffers[S3DMeshEditor::kLayerCount] = {};
  S3DMaterial *const materials[S3DMeshEditor::kLayerCount] = {};
  uint64_t counts[S3DMeshEditor::kLayerCount] = {};
  work.BuildLayerMeshes(buffers, materials, counts, options, 1);
  CheckEditor(work);
  S3DMeshDataBlockList written;
  work.WriteMeshData(written);
  S3DMeshEditor again;
  again.ReadMeshData(written);
  CheckEditor(again);
  return 0;
}
