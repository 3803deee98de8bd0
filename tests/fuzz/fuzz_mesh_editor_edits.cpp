// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Byte-driven edits of a mesh editor: patches added and removed, lines and columns inserted,
// removed and swapped, points joined and released (some past their patch's vertices or of
// another editor), weight maps inserted, removed, swapped and normalised, updates, every
// builder, and copies. After each step every patch's arrays must agree with its counts and
// every stored index must lie below its vertices.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"

namespace {

using namespace MovenaGL;
using Patch = S3DMeshEditor::Patch;

// Cursor over bytes it doesn't own. Past the end Next gives 0, so an operation that starts near
// the end of the input still gets all its arguments.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// Stops with the line of the rule that failed.
void Fail(int line) {
  std::fprintf(stderr, "rule at line %d broken\n", line);
  std::abort();
}
// A macro rather than a function, so that __LINE__ is the line of the check and not one inside a
// helper.
#define Check(holds) ((holds) ? (void)0 : Fail(__LINE__))

// The quads name output vertices only; the counts say how much of the arrays is the build.
void CheckBuilt(const S3DMeshEditor::PatchTessellation &out) {
  // The arrays may be longer than the counts because one output object is reused for build after
  // build; only the counted front part is tested.
  Check(out.indexCount <= out.indices.count && out.vertexCount <= out.positions.count);
  Check(out.weights.count >= out.vertexCount * out.channelCount);
  for (uint64_t k = 0; k < out.indexCount; ++k) Check(out.indices[static_cast<uint32_t>(k)] < out.vertexCount);
}

void CheckPatch(const S3DMeshEditor &editor, const Patch &patch) {
  const uint64_t v = patch.GetVertexCount();
  // These arrays run parallel to the vertices. Weights hold one value per vertex and map, so 2
  // maps over 12 vertices need 24.
  Check(patch.normals.count == v && patch.texCoords.count == v && patch.colors.count == v &&
        patch.degenerateMap.GetCount() == v && patch.weightMaps.count == patch.weightMapCount * v);
  Check(patch.weightMapCount == editor.GetWeightMapCount() && v >= patch.GetGridSize());
  // Grid faces and loose triangles share the face arrays: a 3 by 4 patch with one triangle has 12
  // + 1 = 13 entries.
  const uint64_t faces = patch.GetGridSize() + patch.triangles.count / 3;
  Check(patch.faceMaps.count == faces && patch.faceNormals.count == faces && patch.faceShifter.count == faces);
  for (uint32_t i = 0; i < patch.triangles.count; ++i) Check(patch.triangles[i] < v);
  for (uint32_t i = 0; i < patch.degenerateSet.Pool().GetCount(); ++i) Check(patch.degenerateSet.Pool()[i] < v);
  // The map stores a list's number plus 1, so a value equal to the list count is valid: with 3
  // lists, 3 names the last.
  for (uint32_t i = 0; i < v; ++i) Check(patch.degenerateMap[i] <= patch.degenerateSet.GetListCount());
}

void CheckEditor(const S3DMeshEditor &editor) {
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) CheckPatch(editor, *editor.GetPatch(i));
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = editor.seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      const Patch *patch = editor.FindPatch(seam->points[p].patch);
      // The patch must be found in this very editor; a seam left pointing at a removed or foreign
      // patch fails here, before its vertex is compared.
      Check(patch != nullptr && seam->points[p].vertex < patch->GetVertexCount());
    }
  }
}

void AddGrid(S3DMeshEditor &editor, Bytes &ops) {
  if (editor.GetPatchCount() >= 6) return;
  auto *patch = new Patch();
  // Either size may be 0, which leaves a patch with no grid and at most 3 free vertices.
  patch->columns = ops.Next() % 6;
  patch->lines = ops.Next() % 6;
  patch->flags = ops.Next() & 3;
  const uint64_t grid = patch->columns * patch->lines;
  const uint32_t free = ops.Next() % 4;
  patch->InsertVertices(0, grid + free);
  patch->InsertFaces(0, grid);
  for (uint32_t v = 0; v < patch->GetVertexCount(); ++v) {
    // Coordinates are small whole numbers, and y steps up once per three vertices, so many
    // vertices coincide.
    patch->positions[v] = {static_cast<float>(ops.Next() % 4), static_cast<float>(v / 3), static_cast<float>(ops.Next() % 3)};
  }
  for (uint32_t f = 0; f < grid; ++f) patch->faceMaps[f] = static_cast<uint8_t>(ops.Next() % 3 == 0 ? 255 : 1);
  const uint32_t v = patch->GetVertexCount();
  if (v != 0 && ops.Next() % 2 == 0) {
    // The face is added together with its three indices, since the face arrays must grow by one
    // per triangle. The indices may repeat.
    patch->InsertFaces(patch->GetFaceCount(), 1);
    for (int k = 0; k < 3; ++k) patch->triangles.Add(ops.Next() % v);
  }
  editor.InsertPatchAt(ops.Next(), patch);
}

// Gives good and bad points alike: with 12 vertices the index runs from 0 to 13, so 12 and 13 lie
// past the end. The patch may be null, or the stranger's when the pick is 255.
S3DMeshEditor::PatchPoint AnyPoint(const S3DMeshEditor &editor, const S3DMeshEditor &stranger, Bytes &ops) {
  const uint32_t pick = ops.Next();
  if (pick == 255 && stranger.GetPatchCount() != 0) return {stranger.GetPatch(0), 0};
  const Patch *patch = editor.GetPatch(pick % (editor.GetPatchCount() + 1));
  return {patch, patch != nullptr ? ops.Next() % (patch->GetVertexCount() + 2) : 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes ops(data, size < 4096 ? size : 4096);
  S3DMeshEditor editor, stranger;
  // The stranger reads the first 16 bytes through its own cursor, so the edit steps still start at
  // byte 0.
  Bytes strangerOps(data, size < 16 ? size : 16);
  AddGrid(stranger, strangerOps);
  S3DMeshEditor::BuildOptions options;
  S3DMeshEditor::PatchTessellation out;
  out.channels.Add(0);
  out.channels.Add(5);
  for (int step = 0; step < 256 && ops.More(); ++step) {
    // The remainder can equal the patch count, which names no patch; hence the null tests in the
    // cases below.
    Patch *patch = editor.GetPatch(ops.Next() % (editor.GetPatchCount() + 1));
    const uint32_t op = ops.Next() % 16;
    switch (op) {
      case 0: AddGrid(editor, ops); break;
      case 1: editor.RemovePatchAt(ops.Next() % 8); break;
      // The second argument runs from -1 to about 2.98: byte 64 gives 0 and byte 128 gives 1.
      case 2: if (patch) patch->InsertLine(ops.Next() % 8, static_cast<float>(ops.Next()) / 64.0f - 1.0f); break;
      case 3: if (patch) patch->InsertColumn(ops.Next() % 8, static_cast<float>(ops.Next()) / 128.0f); break;
      case 4: if (patch) patch->RemoveLine(ops.Next() % 8); break;
      case 5: if (patch) patch->RemoveColumn(ops.Next() % 8); break;
      case 6: if (patch) patch->SwapLine(ops.Next() % 8, ops.Next() % 8); break;
      case 7: {
        SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
        for (uint32_t k = ops.Next() % 5; k-- > 0;) points.Add(AnyPoint(editor, stranger, ops));
        editor.ShrinkPoints(points, ops.Next() % 2);
        break;
      }
      case 8: editor.UntiShrinkPoints(AnyPoint(editor, stranger, ops)); break;
      case 9: {
        // A braced list is evaluated left to right, so the first point always takes its bytes
        // first.
        const S3DMeshEditor::PatchPoint points[2] = {AnyPoint(editor, stranger, ops), AnyPoint(editor, stranger, ops)};
        editor.ChangeDegeneratedPointFlag(points, 2, ops.Next() % 2);
        break;
      }
      case 10:
        if (editor.GetWeightMapCount() < 6) editor.InsertWeightMap(ops.Next() % 8, U"map");
        // Tests the count again, so the first map's flags also change when six maps exist and none
        // was inserted.
        if (editor.GetWeightMapCount() != 0) editor.weightMapInfos.items[0]->flags = ops.Next() % 2;
        break;
      case 11: editor.RemoveWeightMaps(ops.Next() % 8, ops.Next() % 4); break;
      case 12: editor.SwapWeightMaps(ops.Next() % 8, ops.Next() % 8); break;
      case 13:
        editor.NormalizeWeights();
        editor.NormalizeStrongestWeights();
        break;
      case 14: {
        S3DMeshEditor copy;
        copy.CopyFrom(editor);
        // Seams are looked up among the copy's own patches, so one still naming a patch of the
        // source fails.
        CheckEditor(copy);
        break;
      }
      default:
        options.flags = ops.Next() % 8;
        options.edgeAngle = static_cast<float>(ops.Next());
        editor.MarkEdited();
        editor.UpdateMesh(options);
        for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
          const Patch &built = *editor.GetPatch(i);
          // All three builders write to the same output, so each result is checked before the next
          // call replaces it.
          built.BuildSmoothMesh(out, options);
          CheckBuilt(out);
          built.BuildQuadIndices(out, options);
          CheckBuilt(out);
          built.BuildFlatQuads(out, options);
          CheckBuilt(out);
        }
        break;
    }
    // Runs after each step, when a copy from case 14 is already destroyed, so damage shows at the
    // step that caused it.
    CheckEditor(editor);
  }
  return 0;
}
