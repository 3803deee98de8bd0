// The point and face references that edits of the mesh editor take in sets, ordered by patch,
// then index. A patch is named by address and not owned: a reference from outside may name a
// patch of no editor, so every user looks it up in its own editor first.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

struct S3DMeshEditor::SelectPoint {
  const S3DMeshPatchBase *patch;
  uint64_t vertex;
  float weight;  // how strongly the edit moved the vertex
};

struct S3DMeshEditor::PatchFace {
  const S3DMeshPatchBase *patch;
  uint64_t face;
};

inline bool operator<(const S3DMeshEditor::SelectPoint &a, const S3DMeshEditor::SelectPoint &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.vertex < b.vertex;
}
inline bool operator<(const S3DMeshEditor::PatchFace &a, const S3DMeshEditor::PatchFace &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.face < b.face;
}

}  // namespace MovenaGL
