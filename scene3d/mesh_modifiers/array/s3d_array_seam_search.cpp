#include "scene3d/mesh_modifiers/array/s3d_array_seam_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"

namespace MovenaGL {

namespace {

namespace mm = S3DMeshModifier;
using SeamCell = std::array<int64_t, 3>;

struct SeamCellHash {
  size_t operator()(const SeamCell &cell) const {
    uint64_t h = 1469598103934665603ull;
    for (int64_t part : cell) h = (h ^ static_cast<uint64_t>(part)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

struct SeamCandidate {
  mm::Vector3 position;
  S3DArraySeamSearch::Point point;
};

bool SeamFinite(const mm::Vector3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

int64_t SeamCellOf(float x, double size) {
  const double at = std::floor(static_cast<double>(x) / size);
  constexpr double kLimit = 4.0e18;
  return static_cast<int64_t>(std::clamp(at, -kLimit, kLimit));
}

}  // namespace

std::vector<S3DArraySeamSearch::Record> S3DArraySeamSearch::Find(const std::vector<const S3DMeshEditor::Patch *> &base,
                                                                 const S3DArrayCopyTransform &first,
                                                                 const S3DArrayCopyTransform &second, double gap,
                                                                 uint64_t comparisons) {
  const float g = static_cast<float>(gap);
  const float limit = g * g;
  if (!(limit >= 0.0f)) return {};
  // A candidate within the gap lies within one cell on each axis; below about 3e-23 the squared
  // distance is 0 in floats, so cells never get smaller than that.
  const double size = std::max(std::fabs(static_cast<double>(g)) * 1.001, 1e-20);

  // Copy-0 positions; of several at one place only the first in order can win a tie.
  std::unordered_map<SeamCell, std::vector<SeamCandidate>, SeamCellHash> grid;
  for (uint32_t j = 0; j < base.size(); ++j) {
    const S3DMeshEditor::Patch &patch = *base[j];
    if (mm::IsExempt(patch)) continue;
    for (uint32_t u = 0; u < patch.GetVertexCount(); ++u) {
      const mm::Vector3 q = first.MapPoint(patch.positions[u]);
      if (!SeamFinite(q)) continue;
      std::vector<SeamCandidate> &cell = grid[SeamCell{SeamCellOf(q.x, size), SeamCellOf(q.y, size), SeamCellOf(q.z, size)}];
      const bool seen = std::any_of(cell.begin(), cell.end(), [&q](const SeamCandidate &c) {
        return c.position.x == q.x && c.position.y == q.y && c.position.z == q.z;
      });
      // A crowded cell is not searched for repeats: the budget below bounds it instead.
      if (!seen || cell.size() > 64) cell.push_back({q, {j, u}});
    }
  }

  std::map<std::pair<uint32_t, uint32_t>, std::vector<Point>> found;
  uint64_t left = comparisons;
  for (uint32_t i = 0; i < base.size() && left > 0; ++i) {
    const S3DMeshEditor::Patch &patch = *base[i];
    if (mm::IsExempt(patch)) continue;
    for (uint32_t v = 0; v < patch.GetVertexCount() && left > 0; ++v) {
      const mm::Vector3 p = second.MapPoint(patch.positions[v]);
      if (!SeamFinite(p)) continue;
      const SeamCell at{SeamCellOf(p.x, size), SeamCellOf(p.y, size), SeamCellOf(p.z, size)};
      float best = limit + 1.0f;
      const SeamCandidate *winner = nullptr;
      for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
          for (int64_t dz = -1; dz <= 1; ++dz) {
            const auto cell = grid.find(SeamCell{at[0] + dx, at[1] + dy, at[2] + dz});
            if (cell == grid.end()) continue;
            for (const SeamCandidate &c : cell->second) {
              if (left == 0) break;
              --left;
              const mm::Vector3 d = mm::Sub(p, c.position);
              const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
              const bool earlier = winner != nullptr && (c.point.patch < winner->point.patch ||
                                                         (c.point.patch == winner->point.patch &&
                                                          c.point.vertex < winner->point.vertex));
              if (distance < best || (distance == best && earlier)) {
                best = distance;
                winner = &c;
              }
            }
          }
        }
      }
      if (winner != nullptr && best <= limit) found[{winner->point.patch, winner->point.vertex}].push_back({i, v});
    }
  }

  std::vector<Record> records;
  records.reserve(found.size());
  for (auto &[anchor, items] : found) records.push_back({{anchor.first, anchor.second}, std::move(items)});
  return records;
}

}  // namespace MovenaGL
