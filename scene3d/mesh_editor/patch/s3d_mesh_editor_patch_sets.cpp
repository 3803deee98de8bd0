// The degenerated-point sets of a patch: vertices that stand for one point.
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

// Dissolves the whole set the vertex belongs to, not only its own membership. A map entry is 0 for
// no set, else the set's list index plus 1.
void S3DMeshEditor::Patch::UntiShrinkPoint(uint64_t vertex) {
  if (vertex >= degenerateMap.GetCount()) return;
  const uint32_t number = degenerateMap[static_cast<uint32_t>(vertex)];
  if (number == 0) return;
  if (number - 1 < degenerateSet.GetListCount()) {
    const S3DMeshIndexListEntry entry = degenerateSet.GetList(number - 1);
    const auto &pool = degenerateSet.Pool();
    // The sum is taken in 64 bits so that it cannot wrap, and the pool length bounds the run.
    for (uint64_t i = entry.offset; i < uint64_t{entry.offset} + entry.length && i < pool.GetCount(); ++i) {
      const uint32_t member = pool[static_cast<uint32_t>(i)];
      if (member < degenerateMap.GetCount()) degenerateMap[member] = 0;
    }
  }
  degenerateSet.RemoveList(number - 1);
  // Lists behind the removed one move down, so their numbers follow: with sets 1, 2 and 3,
  // removing 2 turns entries of 3 into 2.
  for (uint32_t i = 0; i < degenerateMap.GetCount(); ++i) {
    if (degenerateMap[i] > number) --degenerateMap[i];
  }
  // A map entry naming no set is dropped with it: the vertex is in no set afterwards.
  degenerateMap[static_cast<uint32_t>(vertex)] = 0;
  geometryChanged = changed = 1;
}

// Makes one set of at least two distinct vertices and returns its number, or 0 with the patch
// untouched: the checks come before the first change.
uint32_t S3DMeshEditor::Patch::ShrinkPoints(uint32_t setFlags, const uint32_t *vertices, uint64_t count) {
  const uint32_t vertexCount = GetVertexCount();
  if (vertices == nullptr || count < 2 || count > vertexCount || degenerateMap.GetCount() != vertexCount) return 0;
  std::vector<bool> seen(vertexCount, false);
  for (uint64_t i = 0; i < count; ++i) {
    if (vertices[i] >= vertexCount || seen[vertices[i]]) return 0;
    seen[vertices[i]] = true;
  }
  // Old sets go whole, and before the append because removals renumber lists: joining 2 and 3
  // while 1 and 2 are a set leaves 1 in none.
  for (uint64_t i = 0; i < count; ++i) UntiShrinkPoint(vertices[i]);
  const uint32_t set = degenerateSet.AppendList(setFlags, vertices, static_cast<uint32_t>(count));
  for (uint64_t i = 0; i < count; ++i) degenerateMap[vertices[i]] = set + 1;
  geometryChanged = changed = 1;
  return set + 1;
}

// Appends without clearing points. A failing Add ends the run but keeps what was added; true means
// at least one point went in.
bool S3DMeshEditor::Patch::CollectDegeneratedPoints(uint64_t vertex, SSystem::SArray<PatchPoint> &points) const {
  if (vertex >= degenerateMap.GetCount()) return false;
  const uint32_t number = degenerateMap[static_cast<uint32_t>(vertex)];
  if (number == 0 || number - 1 >= degenerateSet.GetListCount()) return false;
  const S3DMeshIndexListEntry entry = degenerateSet.GetList(number - 1);
  const auto &pool = degenerateSet.Pool();
  bool appended = false;
  for (uint64_t i = entry.offset; i < uint64_t{entry.offset} + entry.length && i < pool.GetCount(); ++i) {
    if (points.Add(PatchPoint{this, pool[static_cast<uint32_t>(i)]}) < 0) break;
    appended = true;
  }
  return appended;
}

}  // namespace MovenaGL
