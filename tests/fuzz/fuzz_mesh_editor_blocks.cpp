// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// A mesh editor read from the block list a binary form makes of the bytes (tags 0x210 and
// 0x200), updated, subdivided into finer copies (2 x 2 straight, 3 x 1 curved), written and read
// again. After each read every patch's arrays must agree
// with its counts, every stored index lie below its vertices and every seam point name a
// patch of the editor.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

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
    Check(patch.normals.count == v && patch.texCoords.count == v && patch.colors.count == v &&
          patch.degenerateMap.GetCount() == v && patch.weightMaps.count == patch.weightMapCount * v);
    Check(patch.weightMapCount == editor.GetWeightMapCount() && v >= patch.GetGridSize());
    const uint64_t faces = patch.GetGridSize() + patch.triangles.count / 3;
    Check(patch.faceMaps.count == faces && patch.faceNormals.count == faces && patch.faceShifter.count == faces);
    for (uint32_t t = 0; t < patch.triangles.count; ++t) Check(patch.triangles[t] < v);
    for (uint32_t e = 0; e < patch.edges.GetCount(); ++e) Check(patch.edges[e].first < v && patch.edges[e].second < v);
    for (uint32_t k = 0; k < patch.degenerateSet.Pool().GetCount(); ++k) Check(patch.degenerateSet.Pool()[k] < v);
    for (uint32_t k = 0; k < v; ++k) Check(patch.degenerateMap[k] <= patch.degenerateSet.GetListCount());
  }
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = editor.seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      const Patch *patch = editor.FindPatch(seam->points[p].patch);
      Check(patch != nullptr && seam->points[p].vertex < patch->GetVertexCount());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  S3DMeshDataBlockList list;
  list.ReadBinary(data, size);
  S3DMeshEditor editor;
  editor.ReadMeshData(list);
  CheckEditor(editor);
  S3DMeshEditor::BuildOptions options;
  options.flags = size > 0 ? data[0] & 7u : 0;
  options.edgeAngle = 60.0f;
  editor.UpdateMesh(options);
  CheckEditor(editor);
  const uint32_t divisions[2][3] = {{2, 2, 0}, {3, 1, 1}};
  for (const auto &division : divisions) {
    S3DMeshEditor::BuildOptions finer = options;
    finer.horizontalDivision = division[0];
    finer.verticalDivision = division[1];
    finer.divisionMethod = division[2];
    S3DMeshEditor subdivided;
    subdivided.SubdivideFrom(editor, finer);
    CheckEditor(subdivided);
    Check(subdivided.GetPatchCount() == editor.GetPatchCount() && subdivided.updateMark == 0);
  }
  S3DMeshDataBlockList written;
  editor.WriteMeshData(written);
  Check(written.GetBlockCount() == (editor.GetPatchCount() == 0 ? 1u : editor.GetPatchCount()));
  S3DMeshEditor again;
  again.ReadMeshData(written);
  CheckEditor(again);
  Check(again.GetPatchCount() <= editor.GetPatchCount() && again.GetWeightMapCount() == editor.GetWeightMapCount());
  return 0;
}
