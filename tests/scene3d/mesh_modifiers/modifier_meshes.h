// Small meshes built in the tests, and questions about the seams of a result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace mesh_modifiers_test {

using MovenaGL::S3DMeshEditor;
using Patch = S3DMeshEditor::Patch;
using Vec = Patch::Vector3;

// A grid of columns x lines vertices, every cell a face, placed by `at(column, line)`, with
// normals (0, 0, 1) and texture coordinates (column, line); appended to the editor.
inline Patch *AddGrid(S3DMeshEditor &editor, uint32_t columns, uint32_t lines,
                      const std::function<Vec(uint32_t, uint32_t)> &at, const char *name = "") {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  EXPECT_TRUE(patch->InsertVertices(0, uint64_t{columns} * lines));
  EXPECT_TRUE(patch->InsertFaces(0, uint64_t{columns} * lines));
  patch->name = SSystem::SString(name);
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = at(v % columns, v / columns);
    patch->normals[v] = {0, 0, 1};
    patch->texCoords[v] = {static_cast<float>(v % columns), static_cast<float>(v / columns)};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

// A flat grid at x = x0 + column, y = line, z = z0.
inline Patch *AddFlatGrid(S3DMeshEditor &editor, uint32_t columns, uint32_t lines, float x0 = 0, float z0 = 0,
                          const char *name = "") {
  return AddGrid(
      editor, columns, lines,
      [x0, z0](uint32_t c, uint32_t l) { return Vec{x0 + static_cast<float>(c), static_cast<float>(l), z0}; }, name);
}

inline std::u16string Text(const SSystem::SString &text) {
  return text.GetLength() == 0 ? std::u16string() : std::u16string(text.GetText(), text.GetLength());
}

inline std::vector<std::u16string> PatchNames(const S3DMeshEditor &editor) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) names.push_back(Text(editor.GetPatch(i)->name));
  return names;
}

inline std::vector<std::u16string> MapNames(const S3DMeshEditor &editor) {
  std::vector<std::u16string> names;
  for (uint32_t i = 0; i < editor.weightMapNames.count; ++i) names.push_back(Text(*editor.weightMapNames.items[i]));
  return names;
}

// Whether the two points are one point of the surface: one seam holds both.
inline bool Joined(const S3DMeshEditor &editor, const Patch *a, uint64_t va, const Patch *b, uint64_t vb) {
  SSystem::SArray<S3DMeshEditor::PatchPoint> points;
  if (!editor.CollectJoinedPoints(points, a, va)) return false;
  for (uint32_t i = 0; i < points.count; ++i) {
    if (points[i].patch == b && points[i].vertex == vb) return true;
  }
  return false;
}

// Every seam point names a vertex of a patch of the editor.
inline ::testing::AssertionResult SeamsNameVertices(const S3DMeshEditor &editor) {
  for (uint32_t s = 0; s < editor.seams.GetLength(); ++s) {
    const MovenaGL::S3DMeshSeam *seam = editor.seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      const Patch *patch = editor.FindPatch(seam->points[p].patch);
      if (patch == nullptr) return ::testing::AssertionFailure() << "seam " << s << " names another mesh's patch";
      if (seam->points[p].vertex >= patch->GetVertexCount()) {
        return ::testing::AssertionFailure() << "seam " << s << " names vertex " << seam->points[p].vertex;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Vec &a, const Vec &b, float tolerance = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace mesh_modifiers_test
