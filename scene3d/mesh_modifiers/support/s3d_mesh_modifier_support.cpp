/*
 * Holds the helpers the mesh modifiers lean on: padding and reading per-vertex arrays, finding a
 * weight map, counting, limiting seam work and editing seam lists. The seam functions treat a
 * point's patch as an address to compare, and the three that remove points share one filter. Apart
 * from SeamBudget, which carries its remaining allowance from call to call, nothing here keeps
 * state.
 */
#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"

#include <algorithm>

namespace MovenaGL {
namespace S3DMeshModifier {

// Only ever lengthens: an array already longer than the vertex count is left as it is. It stops at
// the first array that can't grow, and those grown before it stay grown.
bool GrowVertexArrays(Patch &patch) {
  const uint32_t v = patch.GetVertexCount();
  return (patch.normals.count >= v || patch.normals.SetLength(v)) &&
         (patch.texCoords.count >= v || patch.texCoords.SetLength(v)) &&
         (patch.colors.count >= v || patch.colors.SetLength(v));
}

// Weights lie map after map, one value per vertex. In a patch of 100 vertices, map 2 at vertex 5
// is item 2 * 100 + 5 = 205. The sum is made in 64 bits so that it can't wrap before the bounds
// test.
float WeightAt(const Patch &patch, uint64_t map, uint64_t vertex) {
  const uint64_t v = patch.GetVertexCount();
  if (vertex >= v || map >= patch.weightMapCount) return 0.0f;
  const uint64_t at = map * v + vertex;
  return at < patch.weightMaps.count ? patch.weightMaps.items[at] : 0.0f;
}

int64_t FindWeightMap(const S3DMeshEditor &mesh, const SSystem::SString &name) {
  const uint32_t maps = mesh.weightMapNames.count;
  if (maps == 0) return -1;
  for (uint32_t m = 0; m < maps; ++m) {
    const SSystem::SString *candidate = mesh.weightMapNames.items[m];
    if (candidate == nullptr) {
      if (name.GetLength() == 0) return m;
      continue;
    }
    if (candidate->GetLength() != name.GetLength()) continue;
    if (name.GetLength() == 0 ||
        std::equal(name.GetText(), name.GetText() + name.GetLength(), candidate->GetText())) {
      return m;
    }
  }
  // An unknown name falls back to the first map, so callers need to test only for a negative
  // result.
  return 0;
}

uint64_t CountVertices(const S3DMeshEditor &mesh) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < mesh.GetPatchCount(); ++i) total += mesh.GetPatch(i)->GetVertexCount();
  return total;
}

uint64_t CountWeightValues(const S3DMeshEditor &mesh) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < mesh.GetPatchCount(); ++i) total += mesh.GetPatch(i)->weightMaps.count;
  return total;
}

// With 3 seams holding 9 points, a join of 4 points costs 3 + (9 + 1) * 4 = 43. A refusal is
// final: the allowance drops to zero, and later joins are turned down before any seam is counted,
// even small ones that would have fitted.
bool SeamBudget::Take(const S3DMeshEditor &mesh, uint64_t points) {
  if (exhausted_) return false;
  uint64_t held = 0;
  const uint32_t seams = mesh.seams.GetLength();
  for (uint32_t s = 0; s < seams; ++s) {
    if (const S3DMeshSeam *seam = mesh.seams.GetSeam(s)) held += seam->points.GetCount();
  }
  // Counting the seams costs their number; each point is then compared with every held one.
  const uint64_t cost = seams + (held + 1) * std::max<uint64_t>(points, 1);
  if (cost > left_) {
    exhausted_ = true;
    left_ = 0;
    return false;
  }
  left_ -= cost;
  return true;
}

}  // namespace S3DMeshModifier
}  // namespace MovenaGL

namespace MovenaGL {
namespace S3DMeshModifier {

namespace {

// Compacts the points of a seam in place and keeps their order; kept never passes p, so no unread
// point is overwritten. A seam left without points stays in the list, so the indexes of the other
// seams don't shift.
template <class Drop>
void DropPointsWhere(S3DMeshSeamList &seams, Drop drop) {
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    S3DMeshSeam *seam = seams.GetSeam(s);
    if (seam == nullptr) continue;
    uint32_t kept = 0;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      if (!drop(seam->points[p])) seam->points[kept++] = seam->points[p];
    }
    seam->points.Resize(kept);
  }
}

}  // namespace

void RepointSeams(S3DMeshSeamList &seams, const S3DMeshPatchBase *from, const S3DMeshPatchBase *to) {
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    S3DMeshSeam *seam = seams.GetSeam(s);
    if (seam == nullptr) continue;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      if (seam->points[p].patch == from) seam->points[p].patch = to;
    }
  }
}

void DropSeamPoints(S3DMeshSeamList &seams, const S3DMeshPatchBase *patch) {
  DropPointsWhere(seams, [patch](const S3DMeshSeamPoint &point) { return point.patch == patch; });
}

void DropSeamPointsOf(S3DMeshSeamList &seams, const std::unordered_set<const S3DMeshPatchBase *> &patches) {
  if (patches.empty()) return;
  DropPointsWhere(seams, [&patches](const S3DMeshSeamPoint &point) { return patches.count(point.patch) != 0; });
}

void DropSeamPointsPastVertices(S3DMeshSeamList &seams, const std::unordered_set<const Patch *> &patches) {
  if (patches.empty()) return;
  std::unordered_set<const S3DMeshPatchBase *> bases(patches.begin(), patches.end());
  DropPointsWhere(seams, [&bases](const S3DMeshSeamPoint &point) {
    // The set is asked first, so only patches the caller listed are cast and read. The listed
    // patches must therefore still exist, while other points may name any address.
    return bases.count(point.patch) != 0 &&
           point.vertex >= static_cast<const Patch *>(point.patch)->GetVertexCount();
  });
}

uint64_t CountSeamPoints(const S3DMeshSeamList &seams) {
  uint64_t total = 0;
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    if (const S3DMeshSeam *seam = seams.GetSeam(s)) total += seam->points.GetCount();
  }
  return total;
}

}  // namespace S3DMeshModifier
}  // namespace MovenaGL
