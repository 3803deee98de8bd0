// What every mesh modifier shares: the exempt flag, reading per-vertex data that may be short,
// the weight-map lookup by name, the bounds on what a modifier may build, and the budget that
// keeps seam joins of one run bounded.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {
namespace S3DMeshModifier {

using Patch = S3DMeshEditor::Patch;
using Vector3 = Patch::Vector3;

// A patch with this flag is left alone by every modifier.
constexpr uint32_t kExempt = Patch::kBuildLeftOut;
// A modifier whose result would pass these is not run: stored meshes and controller values
// are untrusted, and chained copies multiply.
constexpr uint64_t kMaxResultVertices = uint64_t{1} << 22;
constexpr uint64_t kMaxResultWeightValues = uint64_t{1} << 28;
// Patches may be empty, so their number is bounded apart from the vertices.
constexpr uint64_t kMaxResultPatches = uint64_t{1} << 16;

inline bool IsExempt(const Patch &patch) { return (patch.flags & kExempt) != 0; }

// Normals, texture coordinates and colours grown to the vertex count, new entries zero.
bool GrowVertexArrays(Patch &patch);
// The weight of vertex v in map m, 0 where the patch holds none.
float WeightAt(const Patch &patch, uint64_t map, uint64_t vertex);
// The first map of `mesh` named exactly `name` (unit by unit, same length), else map 0; -1 when
// the mesh has no maps. A missing name matches only an empty `name`.
int64_t FindWeightMap(const S3DMeshEditor &mesh, const SSystem::SString &name);
// Vertices and weight values of all patches together.
uint64_t CountVertices(const S3DMeshEditor &mesh);
uint64_t CountWeightValues(const S3DMeshEditor &mesh);

inline Vector3 Add(const Vector3 &a, const Vector3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Sub(const Vector3 &a, const Vector3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Scale(const Vector3 &a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float SquaredLength(const Vector3 &a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
// Unit length; a zero vector stays as it is.
inline Vector3 Normalized(const Vector3 &a) {
  const float length = std::sqrt(SquaredLength(a));
  return length > 0.0f ? Vector3{a.x / length, a.y / length, a.z / length} : a;
}

// Seam joins (ShrinkPoints, MergeSeams) compare every point against every seam of the mesh, so
// many joins over many seams cost their product. One run takes joins while their estimated
// comparisons stay within the budget, and leaves the rest out.
class SeamBudget {
 public:
  static constexpr uint64_t kDefaultComparisons = uint64_t{1} << 27;
  explicit SeamBudget(uint64_t comparisons = kDefaultComparisons) : left_(comparisons) {}
  // Whether a join of `points` points into `mesh`'s seams may run; charges it when it may.
  bool Take(const S3DMeshEditor &mesh, uint64_t points);
  bool Exhausted() const { return exhausted_; }

 private:
  uint64_t left_;
  bool exhausted_ = false;
};

}  // namespace S3DMeshModifier
}  // namespace MovenaGL

namespace MovenaGL {
namespace S3DMeshModifier {

// Seam points of one list naming `from` name `to` afterwards.
void RepointSeams(S3DMeshSeamList &seams, const S3DMeshPatchBase *from, const S3DMeshPatchBase *to);
// Removes every point of the list that names `patch`.
void DropSeamPoints(S3DMeshSeamList &seams, const S3DMeshPatchBase *patch);
// Removes every point that names one of `patches`: a seam of another mesh must not carry its
// patches' addresses into this one.
void DropSeamPointsOf(S3DMeshSeamList &seams, const std::unordered_set<const S3DMeshPatchBase *> &patches);
// Removes every point that names one of `patches` at a vertex the patch does not have.
void DropSeamPointsPastVertices(S3DMeshSeamList &seams, const std::unordered_set<const Patch *> &patches);
uint64_t CountSeamPoints(const S3DMeshSeamList &seams);

}  // namespace S3DMeshModifier
}  // namespace MovenaGL
