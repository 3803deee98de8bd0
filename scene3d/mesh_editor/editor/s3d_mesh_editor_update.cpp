// The editor's update: every patch's derived data, then the seams welded.
#include <cmath>
#include <unordered_map>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

using Vector3 = S3DMeshEditor::Patch::Vector3;

// Half the angle in radians: normals within angle / 2 of the mean take it.
constexpr double kHalfDegreeToRadians = 0.008726646259971648;

// A vertex belongs mostly to reversed faces when its used-vertex face sum is negative.
bool IsReversed(const S3DMeshEditor::Patch &patch, uint64_t v) {
  if (v >= patch.usedVertexIndex.count) return false;
  const uint32_t place = patch.usedVertexIndex[static_cast<uint32_t>(v)];
  return place < patch.usedVertexFaceSum.count && static_cast<int8_t>(patch.usedVertexFaceSum[place]) < 0;
}

Vector3 Negated(const Vector3 &a) { return {-a.x, -a.y, -a.z}; }

Vector3 Unit(const Vector3 &a) {
  const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return length > 0.0f ? Vector3{a.x / length, a.y / length, a.z / length} : a;
}

// The members of v's set, or v alone.
template <class F>
void ForPoint(const S3DMeshEditor::Patch &patch, uint64_t v, F &&visit) {
  const uint32_t number = v < patch.degenerateMap.GetCount() ? patch.degenerateMap[static_cast<uint32_t>(v)] : 0;
  if (number == 0 || number - 1 >= patch.degenerateSet.GetListCount()) {
    visit(static_cast<uint32_t>(v));
    return;
  }
  const S3DMeshIndexListEntry &entry = patch.degenerateSet.GetList(number - 1);
  const auto &pool = patch.degenerateSet.Pool();
  for (uint64_t k = entry.offset; k < uint64_t{entry.offset} + entry.length && k < pool.GetCount(); ++k) {
    const uint32_t member = pool[static_cast<uint32_t>(k)];
    if (member < patch.GetVertexCount()) visit(member);
  }
}

}  // namespace

void S3DMeshEditor::UpdateMesh(const BuildOptions &options) {
  if (updateMark == 0) return;
  for (uint32_t i = 0; i < patches.count; ++i) {
    patches.items[i]->ComputeNormals();
    patches.items[i]->UpdateUsedVertices();
  }
  WeldSeams(options.flags, options.edgeAngle);
  updateMark = 0;
}

void S3DMeshEditor::WeldSeams(uint32_t flags, float angle) {
  const float threshold =
      (flags & kEdgeByAngle) != 0 ? static_cast<float>(std::cos(static_cast<double>(angle) * kHalfDegreeToRadians)) : -1.0f;
  // Points name patches by address; looked up once each, not by walking the list per point.
  std::unordered_map<const S3DMeshPatchBase *, Patch *> owners;
  for (uint32_t i = 0; i < patches.count; ++i) owners.emplace(patches.items[i], patches.items[i]);
  auto find = [&owners](const S3DMeshPatchBase *patch) -> Patch * {
    const auto found = owners.find(patch);
    return found != owners.end() ? found->second : nullptr;
  };
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = seams.GetSeam(s);
    if (seam == nullptr || (seam->pointFlag & kSeamNotWelded) != 0 || seam->points.GetCount() == 0) continue;
    Vector3 position{0, 0, 0}, normal{0, 0, 0};
    uint32_t counted = 0;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      const Patch *patch = find(seam->points[p].patch);
      const uint64_t v = seam->points[p].vertex;
      if (patch == nullptr || v >= patch->GetVertexCount()) continue;
      const Vector3 &at = patch->positions[static_cast<uint32_t>(v)];
      const Vector3 n = IsReversed(*patch, v) ? Negated(patch->normals[static_cast<uint32_t>(v)])
                                              : patch->normals[static_cast<uint32_t>(v)];
      position = {position.x + at.x, position.y + at.y, position.z + at.z};
      normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
      ++counted;
    }
    if (counted == 0) continue;
    const Vector3 mean = Unit(normal);
    // Over the points welded: a point of another editor or past its vertices has no place.
    const Vector3 average{position.x / counted, position.y / counted, position.z / counted};
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      Patch *patch = find(seam->points[p].patch);
      const uint64_t v = seam->points[p].vertex;
      if (patch == nullptr || v >= patch->GetVertexCount()) continue;
      ForPoint(*patch, v, [&](uint32_t member) { patch->positions[member] = average; });
      patch->geometryChanged = patch->changed = 1;
      const bool reversed = IsReversed(*patch, v);
      const Vector3 own = Unit(reversed ? Negated(patch->normals[static_cast<uint32_t>(v)]) : patch->normals[static_cast<uint32_t>(v)]);
      if (own.x * mean.x + own.y * mean.y + own.z * mean.z < threshold) continue;
      ForPoint(*patch, v, [&](uint32_t member) { patch->normals[member] = IsReversed(*patch, member) ? Negated(mean) : mean; });
      patch->changed = 1;
    }
  }
}

}  // namespace MovenaGL
