// The rules every patch operation keeps, checked after each step of the tests' edit sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace mesh_editor_test {

// Checks run from array lengths to set and seam contents and stop at the first broken rule, so the
// later lookups by vertex rest on lengths already compared. The failure text names the rule, with
// an index where one element is at fault.
inline ::testing::AssertionResult PatchInvariantsHold(const MovenaGL::S3DMeshEditor::Patch &patch) {
  const uint64_t v = patch.positions.count;
  if (patch.normals.count != v || patch.texCoords.count != v || patch.colors.count != v ||
      patch.degenerateMap.GetCount() != v) {
    return ::testing::AssertionFailure() << "per-vertex arrays differ in length";
  }
  if (v < patch.GetGridSize()) return ::testing::AssertionFailure() << "fewer vertices than the grid";
  // The maps lie one after another, one value per vertex in each; 2 maps over 10 vertices need 20
  // values, and no maps need none.
  if (patch.weightMaps.count != patch.weightMapCount * v) return ::testing::AssertionFailure() << "weight map size";
  // Grid cells come first, one per grid vertex, even the undrawn ones; free triangles follow. A 3
  // x 2 grid with 6 triangle indices needs 6 + 2 = 8 entries.
  const uint64_t faces = patch.GetGridSize() + patch.triangles.count / 3;
  if (patch.faceNormals.count != faces || patch.faceMaps.count != faces || patch.faceShifter.count != faces) {
    return ::testing::AssertionFailure() << "per-face arrays: " << patch.faceMaps.count << " for " << faces;
  }
  for (uint32_t i = 0; i < patch.edges.GetCount(); ++i) {
    if (patch.edges[i].first >= v || patch.edges[i].second >= v) return ::testing::AssertionFailure() << "edge " << i;
    // Edges ascend by first, then second. Equal neighbours pass, so the same edge may be stored
    // twice.
    if (i > 0 && (patch.edges[i].first < patch.edges[i - 1].first ||
                  (patch.edges[i].first == patch.edges[i - 1].first && patch.edges[i].second < patch.edges[i - 1].second))) {
      return ::testing::AssertionFailure() << "edges out of order at " << i;
    }
  }
  for (uint32_t i = 0; i < patch.triangles.count; ++i) {
    if (patch.triangles[i] >= v) return ::testing::AssertionFailure() << "triangle index " << i;
  }
  const auto &sets = patch.degenerateSet;
  uint64_t pooled = 0;
  // Holds set index plus one, with 0 for no set, which is the encoding of degenerateMap, so the
  // two can be compared directly at the end.
  std::vector<uint32_t> owner(v, 0);
  for (uint32_t s = 0; s < sets.GetListCount(); ++s) {
    const auto &entry = sets.GetList(s);
    // Runs must lie back to back in list order: sets of 2 and 3 members start at 0 and 2, and
    // leave pooled at 5.
    if (entry.offset != pooled) return ::testing::AssertionFailure() << "set " << s << " does not follow its neighbour";
    for (uint32_t k = 0; k < entry.length; ++k) {
      const uint32_t member = sets.Pool()[entry.offset + k];
      if (member >= v) return ::testing::AssertionFailure() << "member past the vertices in set " << s;
      // Also catches a vertex listed twice within one set, as its first visit has already filled
      // the slot.
      if (owner[member] != 0) return ::testing::AssertionFailure() << "vertex " << member << " in two sets";
      owner[member] = s + 1;
    }
    pooled += entry.length;
  }
  // Entries after the last run would belong to no set.
  if (pooled != sets.Pool().GetCount()) return ::testing::AssertionFailure() << "pool not covered";
  for (uint32_t i = 0; i < v; ++i) {
    // Works both ways: a member whose entry is 0 fails, and so does an entry left behind on a
    // vertex that no set lists.
    if (patch.degenerateMap[i] != owner[i]) return ::testing::AssertionFailure() << "map of vertex " << i;
  }
  if (patch.seamList != nullptr) {
    for (uint32_t s = 0; s < patch.seamList->GetLength(); ++s) {
      const MovenaGL::S3DMeshSeam *seam = patch.seamList->GetSeam(s);
      if (seam == nullptr) continue;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        // Points on other patches are passed over, since this patch's vertex count sets no limit
        // for them.
        if (seam->points[p].patch == &patch && seam->points[p].vertex >= v) {
          return ::testing::AssertionFailure() << "seam " << s << " point past the vertices";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every patch's own rules, plus: each names the editor's seams and keeps its map count; every
// seam point names a patch of the editor, below its vertices.
inline ::testing::AssertionResult EditorInvariantsHold(const MovenaGL::S3DMeshEditor &editor) {
  if (editor.weightMapInfos.count != editor.weightMapNames.count) return ::testing::AssertionFailure() << "map records";
  for (uint32_t i = 0; i < editor.patches.count; ++i) {
    const MovenaGL::S3DMeshEditor::Patch &patch = *editor.patches.items[i];
    // The patch check follows this pointer, so the comparison also ensures that it looks at the
    // editor's own seams.
    if (patch.seamList != &editor.seams) return ::testing::AssertionFailure() << "patch " << i << " seam list";
    if (patch.weightMapCount != editor.weightMapNames.count) return ::testing::AssertionFailure() << "patch " << i << " maps";
    ::testing::AssertionResult own = PatchInvariantsHold(patch);
    if (!own) return ::testing::AssertionFailure() << "patch " << i << ": " << own.message();
  }
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const MovenaGL::S3DMeshSeam *seam = editor.seams.GetSeam(s);
    if (seam == nullptr) continue;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      // The patch checks skip points of patches other than their own, so a point naming a patch
      // outside the editor is found here.
      const MovenaGL::S3DMeshEditor::Patch *patch = editor.FindPatch(seam->points[p].patch);
      if (patch == nullptr) return ::testing::AssertionFailure() << "seam " << s << " names no patch of the editor";
      if (seam->points[p].vertex >= patch->GetVertexCount()) return ::testing::AssertionFailure() << "seam " << s << " past the vertices";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace mesh_editor_test
