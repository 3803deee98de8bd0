/*
 * Doubles a mesh in place by adding a reflected copy of its patches and returning the same mesh.
 * Apply first checks the result against size limits, then settles the weight map pairs, since that
 * step may add maps and the copies must be made with the final map count. The patch loop copies,
 * welds or reflects the vertices, swaps paired weights and turns the faces. Meanwhile a private
 * copy of the seam list is redirected from the originals to their copies, and it joins the mesh's
 * own list after the loop.
 */
#include "scene3d/mesh_modifiers/mirror/s3d_mesh_mirror_modifier.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "scene3d/composer/s3d_utf32_text.h"
#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

namespace {

namespace mm = S3DMeshModifier;

std::u16string MirrorUnits(const SSystem::SString &text) {
  return text.GetLength() == 0 ? std::u16string() : std::u16string(text.GetText(), text.GetLength());
}

SSystem::SString MirrorFromUnits(const std::u16string &units) {
  SSystem::SString text;
  text.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
  return text;
}

std::u32string Utf32Name(const std::u16string &units) { return S3DUtf32Of(units.data(), units.size()); }

// The size test comes first so that the subtraction cannot wrap below zero. An empty ending
// matches any text.
bool MirrorEndsWith(const std::u16string &text, const std::u16string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool MirrorStartsWith(const std::u16string &text, const std::u16string &lead) {
  return text.size() >= lead.size() && text.compare(0, lead.size(), lead) == 0;
}

// Compares whole names and returns the lowest matching index, so of two maps with the same name
// the later one is not found. Null names are skipped.
int64_t MirrorFindMapNamed(const S3DMeshEditor &mesh, const SSystem::SString &name) {
  for (uint32_t m = 0; m < mesh.weightMapNames.count; ++m) {
    const SSystem::SString *candidate = mesh.weightMapNames.items[m];
    if (candidate != nullptr && MirrorUnits(*candidate) == MirrorUnits(name)) return m;
  }
  return -1;
}

S3DMatrix MirrorIdentity() { return S3DMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// Each map of the other side, as (map, its counterpart); counterparts missing are made.
std::vector<std::pair<uint64_t, uint64_t>> MirrorPairWeightMaps(S3DMeshEditor &work, const S3DMeshMirrorModifier::Settings &s,
                                                          const S3DMeshMirrorModifier::Placement &placement,
                                                          const float reflect[3], const float shift[3]) {
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  // The placement becomes a 4x4 matrix with rows first and the translation in entries 3, 7 and 11.
  S3DMatrix g = MirrorIdentity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) g.m[4 * r + c] = static_cast<float>(placement.matrix[3 * r + c]);
    g.m[4 * r + 3] = static_cast<float>(placement.translation[r]);
  }
  S3DMatrix inverse;
  S3DMatrix::Inverse(&inverse, &g);
  S3DMatrix mirror = MirrorIdentity(), diagonal = MirrorIdentity();
  for (int a = 0; a < 3; ++a) {
    // Entries 0, 5 and 10 form the diagonal. Both matrices flip the axis, but only `mirror` also
    // carries the shift that puts the plane at the base position.
    mirror.m[5 * a] = diagonal.m[5 * a] = reflect[a];
    mirror.m[4 * a + 3] = shift[a];
  }

  // The count is taken before the loop, so maps added below are not visited and mirrored back.
  const uint64_t maps = work.GetWeightMapCount();
  for (uint64_t i = 0; i < maps; ++i) {
    const SSystem::SString *name = work.weightMapNames.items[i];
    const SSystem::SString own = name != nullptr ? *name : SSystem::SString();
    const SSystem::SString mirrored = S3DMeshMirrorModifier::MirroredName(own, s.nameRule, s.rightName, s.leftName);
    if (MirrorUnits(mirrored) == MirrorUnits(own)) continue;
    const int64_t j = MirrorFindMapNamed(work, mirrored);
    if (j >= 0) {
      // Two existing maps find each other, so the pair is kept from the lower index only; swapping
      // it twice would undo the swap. With 右腕 at 0 and 左腕 at 3, i = 0 stores (0, 3) and i = 3
      // stores nothing. The test against `maps` leaves out counterparts made by this loop, which
      // are already paired with the map they came from.
      if (static_cast<uint64_t>(j) > i && static_cast<uint64_t>(j) < maps) pairs.emplace_back(i, j);
      continue;
    }
    const uint64_t added = work.GetWeightMapCount();
    if (!work.InsertWeightMap(added, Utf32Name(MirrorUnits(mirrored)).c_str())) continue;
    const S3DMeshEditor::WeightMapInfo &from = *work.weightMapInfos.items[i];
    S3DMeshEditor::WeightMapInfo &to = *work.weightMapInfos.items[added];
    to.flags = from.flags;
    to.reserved = from.reserved;
    S3DMatrix bind = inverse, bound;
    std::memcpy(bound.m, from.matrix, sizeof(bound.m));
    // The new map's matrix starts from the inverse placement and takes in the mirror, the
    // placement, the source map's matrix and the axis flip, in that order. Matrix products do not
    // commute, so the chain must not be rearranged.
    bind.Multiply(&mirror)->Multiply(&g)->Multiply(&bound)->Multiply(&diagonal);
    std::memcpy(to.matrix, bind.m, sizeof(to.matrix));
    pairs.emplace_back(i, added);
  }
  return pairs;
}

// Weights lie map after map, one value per vertex. With 100 vertices, pair (0, 3) and vertex 7
// swap entries 7 and 307. Indices past the end of the array are skipped.
void MirrorSwapWeights(mm::Patch &patch, uint64_t vertex, const std::vector<std::pair<uint64_t, uint64_t>> &pairs) {
  const uint64_t v = patch.GetVertexCount();
  for (const auto &[a, b] : pairs) {
    const uint64_t i = a * v + vertex, j = b * v + vertex;
    if (i < patch.weightMaps.count && j < patch.weightMaps.count) {
      std::swap(patch.weightMaps.items[i], patch.weightMaps.items[j]);
    }
  }
}

// Reflection turns the winding: each face's map value is negated, its corner shift flipped.
void MirrorFaces(const mm::Patch &from, mm::Patch &to) {
  // The face count is the grid size plus one face per three triangle indices: a grid size of 12
  // and 30 indices give 22. The shorter of the two arrays limits it.
  const uint64_t faces = std::min<uint64_t>(std::min(from.faceMaps.count, to.faceMaps.count),
                                            std::min<uint64_t>(from.GetGridSize(), UINT32_MAX) + from.triangles.count / 3);
  for (uint32_t k = 0; k < faces; ++k) {
    // The byte is negated as a signed value, so 1 becomes 255 and 255 becomes 1, while 0 stays 0.
    to.faceMaps.items[k] = static_cast<uint8_t>(-static_cast<int8_t>(from.faceMaps.items[k]));
  }
  const uint64_t shifters = std::min<uint64_t>(std::min(from.faceShifter.count, to.faceShifter.count),
                                               std::min<uint64_t>(from.GetGridSize(), UINT32_MAX) + from.triangles.count / 3);
  for (uint32_t k = 0; k < shifters; ++k) to.faceShifter.items[k] = from.faceShifter.items[k] ^ 1u;
  to.geometryChanged = to.faceMapsChanged = to.changed = 1;
}

}  // namespace

SSystem::SString S3DMeshMirrorModifier::MirroredName(const SSystem::SString &name, int32_t rule,
                                                     const SSystem::SString &right, const SSystem::SString &left) {
  const std::u16string n = MirrorUnits(name), r = MirrorUnits(right), l = MirrorUnits(left);
  switch (rule) {
    case ruleMatchEnd:
      if (MirrorEndsWith(n, r)) return MirrorFromUnits(n.substr(0, n.size() - r.size()) + l);
      if (MirrorEndsWith(n, l)) return MirrorFromUnits(n.substr(0, n.size() - l.size()) + r);
      return name;
    case ruleMatchLead:
      if (MirrorStartsWith(n, r)) return MirrorFromUnits(l + n.substr(r.size()));
      if (MirrorStartsWith(n, l)) return MirrorFromUnits(r + n.substr(l.size()));
      return name;
    case ruleInclusive:
      // A search for an empty side name succeeds at position 0 even in an empty text, so without
      // this test an unnamed map could be given a side name.
      if (n.empty()) return name;
      // Only the first occurrence is exchanged: with 右 and 左, 右腕右 becomes 左腕右.
      if (size_t at = n.find(r); at != std::u16string::npos) return MirrorFromUnits(n.substr(0, at) + l + n.substr(at + r.size()));
      if (size_t at = n.find(l); at != std::u16string::npos) return MirrorFromUnits(n.substr(0, at) + r + n.substr(at + l.size()));
      return name;
    default:
      return name;
  }
}

S3DMeshEditor *S3DMeshMirrorModifier::Apply(S3DMeshEditor &work, const Settings &settings, const Placement *placement) {
  const uint64_t vertices = mm::CountVertices(work);
  // A mesh without weight maps counts as having one, so the weight limit below still bounds its
  // vertices.
  const uint64_t maps = std::max<uint64_t>(work.GetWeightMapCount(), 1);
  // The copies double the vertices, and the pairing may double the maps.
  if (2 * vertices > mm::kMaxResultVertices || 2 * uint64_t{work.GetPatchCount()} > mm::kMaxResultPatches ||
      4 * vertices * maps > mm::kMaxResultWeightValues) {
    return &work;
  }

  const int32_t axis = settings.axis;
  float reflect[3] = {1, 1, 1}, shift[3] = {0, 0, 0};
  if (axis >= 0 && axis < 3) {
    reflect[axis] = -1;
    // Reflection about b maps x to 2b - x: with a base of 3, 5 goes to 1 and 3 stays in place.
    shift[axis] = 2 * static_cast<float>(settings.basePosition[axis]);
  }
  const auto image = [&](const mm::Vector3 &p) {
    return mm::Vector3{reflect[0] * p.x + shift[0], reflect[1] * p.y + shift[1], reflect[2] * p.z + shift[2]};
  };
  // Normals are directions, so they take the sign change but not the shift.
  const auto turn = [&](const mm::Vector3 &n) { return mm::Vector3{reflect[0] * n.x, reflect[1] * n.y, reflect[2] * n.z}; };

  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  if (settings.mirrorWeight && placement != nullptr && work.GetWeightMapCount() > 0) {
    pairs = MirrorPairWeightMaps(work, settings, *placement, reflect, shift);
  }

  S3DMeshSeamList carried;
  carried.Assign(work.seams);
  mm::SeamBudget budget;
  const float gap = static_cast<float>(settings.seamGap);
  // Copies are appended behind the originals, so fixing the count here keeps them from being
  // mirrored in turn.
  const uint32_t patches = work.GetPatchCount();
  for (uint32_t i = 0; i < patches; ++i) {
    mm::Patch *patch = work.GetPatch(i);
    // A patch that gets no copy must leave the carried list, or its seam points would still name
    // the original when the list is merged. The two failure paths below do the same.
    if (mm::IsExempt(*patch)) {
      mm::DropSeamPoints(carried, patch);
      continue;
    }
    auto made = std::make_unique<mm::Patch>();
    made->seamList = &work.seams;
    made->weightMapCount = work.GetWeightMapCount();
    if (!made->CopyFrom(*patch) || !mm::GrowVertexArrays(*patch) || !mm::GrowVertexArrays(*made)) {
      mm::DropSeamPoints(carried, patch);
      continue;
    }
    made->name += L"_mirror";
    mm::Patch *copy = made.release();
    if (work.InsertPatchAt(UINT64_MAX, copy) < 0) {
      mm::DropSeamPoints(carried, patch);
      continue;
    }
    mm::RepointSeams(carried, patch, copy);

    const uint32_t count = patch->GetVertexCount();
    for (uint32_t v = 0; v < count; ++v) {
      const mm::Vector3 p = patch->positions[v], n = patch->normals[v];
      const mm::Vector3 q = image(p);
      // The distance to the image is twice the distance to the plane, so a gap of 0.1 welds
      // vertices within 0.05 of it. A gap of 0 still welds vertices lying exactly on the plane.
      if (settings.seamFlag && std::sqrt(mm::SquaredLength(mm::Sub(p, q))) <= gap) {
        // The midpoint of a point and its image lies on the plane, and averaging the normals
        // cancels their part along the axis, so both halves meet with the same shading.
        const mm::Vector3 middle = mm::Scale(mm::Add(p, q), 0.5f);
        const mm::Vector3 normal = mm::Normalized(mm::Scale(mm::Add(n, turn(n)), 0.5f));
        patch->positions[v] = copy->positions[v] = middle;
        patch->normals[v] = copy->normals[v] = normal;
        patch->geometryChanged = patch->changed = 1;
        copy->geometryChanged = copy->changed = 1;
        // The positions are already welded here; the budget decides only whether the two points
        // are also recorded as a seam.
        if (budget.Take(work, 2)) {
          SSystem::SArraySet<S3DMeshEditor::PatchPoint> joined;
          joined.Add({patch, v});
          joined.Add({copy, v});
          work.ShrinkPoints(joined, 0);
        }
      } else {
        copy->positions[v] = q;
        copy->normals[v] = turn(n);
        copy->geometryChanged = copy->changed = 1;
      }
      // Swapping is done on the copy alone, for welded vertices too, so the original half keeps
      // its weights.
      MirrorSwapWeights(*copy, v, pairs);
    }
    MirrorFaces(*patch, *copy);
  }
  // The carried seams are merged all together or, if the budget refuses their point count, not at
  // all.
  if (budget.Take(work, mm::CountSeamPoints(carried))) work.seams.MergeSeams(carried);
  work.MarkEdited();
  return &work;
}

}  // namespace MovenaGL
