// Joining points inside a join batch: the same seams (in the same order), sets and flags as one
// join at a time, and a subdivided copy of a long seam rejoined in a moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

namespace {

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DMeshEditorJoinBatch;
using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;

Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags, float x0) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = Patch::Vector3{x0 + static_cast<float>(v % columns), static_cast<float>(v / columns), 0.0f};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

uint32_t IndexOf(const S3DMeshEditor &editor, const MovenaGL::S3DMeshPatchBase *patch) {
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i)
    if (static_cast<const MovenaGL::S3DMeshPatchBase *>(editor.GetPatch(i)) == patch) return i;
  return UINT32_MAX;
}

// Seams in list order with their flags, then every patch's sets, by patch index.
std::string Joins(const S3DMeshEditor &editor) {
  std::string out;
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const MovenaGL::S3DMeshSeam *seam = editor.seams.GetSeam(s);
    out += "seam";
    if (seam == nullptr) {
      out += " empty slot\n";
      continue;
    }
    out += " flag " + std::to_string(seam->pointFlag) + ":";
    // Within a seam the entries follow the patches' addresses, which differ between copies.
    std::vector<std::pair<uint32_t, uint64_t>> points;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p)
      points.push_back({IndexOf(editor, seam->points[p].patch), seam->points[p].vertex});
    std::sort(points.begin(), points.end());
    for (const auto &[patch, vertex] : points) out += " " + std::to_string(patch) + "/" + std::to_string(vertex);
    out += "\n";
  }
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    out += "patch " + std::to_string(i) + " map:";
    for (uint32_t v = 0; v < patch.degenerateMap.GetCount(); ++v) out += " " + std::to_string(patch.degenerateMap[v]);
    for (uint32_t l = 0; l < patch.degenerateSet.GetListCount(); ++l) {
      const auto &list = patch.degenerateSet.GetList(l);
      out += " | flag " + std::to_string(list.pointFlag) + ":";
      for (uint32_t k = list.offset; k < list.offset + list.length; ++k)
        out += " " + std::to_string(patch.degenerateSet.Pool()[k]);
    }
    out += "\n";
  }
  return out;
}

struct Step {
  bool release;
  std::vector<std::pair<uint32_t, uint64_t>> points;  // patch index, vertex
  uint32_t flag;
};

void Apply(S3DMeshEditor &editor, const std::vector<Step> &steps) {
  for (const Step &step : steps) {
    SSystem::SArraySet<Point> points;
    for (const auto &[patch, vertex] : step.points) points.Add(Point{editor.GetPatch(patch), vertex});
    if (step.release) {
      editor.UntiShrinkPoints(points[0]);
    } else {
      editor.ShrinkPoints(points, step.flag);
    }
  }
}

TEST(MeshEditorJoinBatch, JoinsInABatchEndAsJoinsOneByOne) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    S3DMeshEditor plain;
    const uint32_t patches = 1 + random() % 4;
    for (uint32_t p = 0; p < patches; ++p) AddGrid(plain, 1 + random() % 4, 1 + random() % 4, random() % 4, 3.0f * p);
    std::vector<Step> before, during;
    for (auto *steps : {&before, &during}) {
      for (int j = 0, n = 4 + static_cast<int>(random() % 10); j < n; ++j) {
        Step step{random() % 5 == 0, {}, static_cast<uint32_t>(random() % 3)};
        for (int k = 0, m = step.release ? 1 : 2 + static_cast<int>(random() % 3); k < m; ++k) {
          const uint32_t patch = random() % patches;
          step.points.push_back({patch, random() % plain.GetPatch(patch)->GetVertexCount()});
        }
        steps->push_back(step);
      }
    }
    // Seams made before the batch, then more joins and releases one by one or batched.
    Apply(plain, before);
    S3DMeshEditor batched;
    batched.CopyFrom(plain);
    Apply(plain, during);
    {
      S3DMeshEditorJoinBatch batch(batched);
      S3DMeshEditorJoinBatch inner(batched);  // nesting leaves the work to the outer one
      Apply(batched, during);
    }
    EXPECT_EQ(Joins(batched), Joins(plain));
    EXPECT_TRUE(mesh_editor_test::EditorInvariantsHold(batched));
  }
}

// Two long strips joined side to side, subdivided: each new point on the joined edges is
// rejoined one at a time, which must not walk every seam made before it.
TEST(MeshEditorJoinBatch, ALongSeamIsRejoinedQuickly) {
  constexpr uint64_t kLines = 12000;
  S3DMeshEditor source, editor;
  Patch *a = AddGrid(source, 2, kLines, 0, 0.0f);
  Patch *b = AddGrid(source, 2, kLines, 0, 1.0f);
  {
    S3DMeshEditorJoinBatch batch(source);
    for (uint64_t l = 0; l < kLines; ++l) {
      SSystem::SArraySet<Point> points;
      points.Add(Point{a, 2 * l + 1});
      points.Add(Point{b, 2 * l});
      source.ShrinkPoints(points, 0);
    }
  }
  ASSERT_EQ(source.seams.GetLength(), kLines);
  const auto start = std::chrono::steady_clock::now();
  S3DMeshEditor::BuildOptions options;
  options.horizontalDivision = 2;
  options.verticalDivision = 2;
  editor.SubdivideFrom(source, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every new line is joined across but the last, where the joined chain ends.
  EXPECT_EQ(editor.seams.GetLength(), 2 * kLines - 2);
  EXPECT_LT(seconds, 5.0);
}

}  // namespace
