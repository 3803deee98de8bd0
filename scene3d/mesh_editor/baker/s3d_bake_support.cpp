/*
 * Helpers for the bake steps: they look up ids, bones and scene materials, bind a baked mesh to
 * its bone, choose and split names, and find the centre of a run of vertices. Binding works on
 * pool positions, so a mesh's vertices must already be in the model before it is bound. Failed
 * look-ups are reported as null or an empty string, which callers must test.
 */
#include "scene3d/mesh_editor/baker/s3d_bake_support.h"

#include <cmath>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/model/s3d_model_bone_space.h"

namespace MovenaGL {

// A null item and a null id both give an empty string, so callers need a single test.
std::wstring BakeItemId(S3DSceneComposer::ItemSerializer *item) {
  if (item == nullptr) return {};
  const wchar_t *id = item->GetID();
  return id != nullptr ? std::wstring(id) : std::wstring();
}

// Tests the start item first and then each parent, so the nearest bone wins. The climb ends before
// the composition itself is looked up, and the depth limit ends it even if the parent links form a
// loop. The result points into the map and must not outlive that entry.
const BakeBoneRecord *FindBakeBone(const BakeBoneMap &bones, S3DSceneComposer::ItemSerializer *start,
                                   S3DSceneComposer::Composition *composition) {
  S3DSceneComposer::ItemSerializer *at = start;
  for (uint32_t depth = 0; at != nullptr && depth < kMaxBakeDepth; ++depth) {
    if (composition != nullptr && at == static_cast<S3DSceneComposer::ItemSerializer *>(composition)) break;
    auto found = bones.find(at);
    if (found != bones.end()) return &found->second;
    at = at->GetParentSpaceItem();
  }
  return nullptr;
}

// The item's own composer is asked first, and its composition's only if the item has none.
S3DMaterial *FindSceneMaterial(S3DSceneComposer::ItemSerializer &item, const wchar_t *id) {
  if (id == nullptr || *id == 0) return nullptr;
  S3DSceneComposer *composer = item.GetComposer();
  if (composer == nullptr) {
    if (S3DSceneComposer::Composition *composition = item.GetComposition()) composer = composition->GetComposer();
  }
  return composer != nullptr ? composer->GetResourceAssets().materialLibrary.GetMaterialAs(id) : nullptr;
}

// Inverts the bone's transform as the adjugate divided by the determinant, with translation
// -inverse.p. A bone scaled by 2 at (4, 0, 0) gives 0.5 on the diagonal and -2 for x, so the
// bone's origin maps to 0.5 * 4 - 2 = 0.
void InverseBoneMatrix(S3DModelBoneSpace &bone, float inverse[16]) {
  double m[9], p[3];
  bone.CalcBoneTransformation(m, p);
  const double a[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                       m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                       m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  const double det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
  const double r = 1.0 / det;
  double inv[9];
  // A zero determinant makes r non-finite. The 3x3 part is then all zeros, which keeps infinities
  // and NaN out of the binding.
  for (int k = 0; k < 9; ++k) inv[k] = std::isfinite(r) ? a[k] * r : 0.0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) inverse[row * 4 + col] = static_cast<float>(inv[row * 3 + col]);
    inverse[row * 4 + 3] =
        static_cast<float>(-(inv[row * 3] * p[0] + inv[row * 3 + 1] * p[1] + inv[row * 3 + 2] * p[2]));
  }
  inverse[12] = inverse[13] = inverse[14] = 0.0f;
  inverse[15] = 1.0f;
}

// When given, weights must hold one float per vertex of the mesh; null binds each vertex with
// weight 1.
void BindBakedMesh(S3DModelBuffer &model, S3DModelBoneSpace &bone, uint64_t mesh, const float *weights) {
  const S3DModelMeshRecord *record = model.GetMeshRecord(mesh);
  if (record == nullptr || record->positionIndex < 0) return;
  float inverse[16];
  InverseBoneMatrix(bone, inverse);
  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bone.SetMeshBinding(mesh, inverse, identity);
  // The weight map is addressed by position in the shared vertex pool, not by vertex within the
  // mesh: a mesh starting at 300 with 50 vertices fills 300 to 349.
  const uint64_t first = static_cast<uint64_t>(record->positionIndex);
  const uint64_t count = record->vertexCount;
  if (count == 0 || !bone.weightMap.ExtendWindow(first, count)) return;
  if (weights != nullptr) {
    bone.weightMap.WriteValues(first, weights, count);
  } else {
    const std::vector<float> ones(static_cast<size_t>(count), 1.0f);
    bone.weightMap.WriteValues(first, ones.data(), count);
  }
}

// Tries "mesh", "mesh1", "mesh2" and so on. The name is not reserved: until the caller adds it to
// the table, the next call returns the same one.
std::wstring DefaultMeshName(const BakeMergeGroupTable &groups) {
  std::wstring name = L"mesh";
  for (uint64_t n = 1; groups.count(name) != 0; ++n) name = L"mesh" + std::to_wstring(n);
  return name;
}

// The suffix keeps its mark: "arm@skin" splits into "arm" and "@skin", so joining the parts
// restores the name. Neither output may be the same string as name, which is read again after
// prefix is written.
void SplitAtMark(const std::wstring &name, std::wstring &prefix, std::wstring &suffix) {
  const size_t at = name.find(L'@');
  prefix = at == std::wstring::npos ? name : name.substr(0, at);
  suffix = at == std::wstring::npos ? std::wstring() : name.substr(at);
}

// Gives the middle of the bounding box, not the mean: x values 0, 1 and 5 give 2.5. The pool holds
// four values per vertex, of which the first three are used, and a range running past its end is
// cut there.
void PoolCentre(const S3DModelBuffer &model, int64_t first, uint64_t count, double centre[3]) {
  centre[0] = centre[1] = centre[2] = 0.0;
  if (first < 0 || count == 0) return;
  const uint64_t begin = static_cast<uint64_t>(first);
  // A start past the pool leaves the centre at zero. Going on with no vertices would add the
  // infinite start bounds and give NaN.
  if (begin >= model.positionPool.size() / 4) return;
  const uint64_t end = std::min<uint64_t>(begin + count, model.positionPool.size() / 4);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (uint64_t v = begin; v < end; ++v) {
    for (int k = 0; k < 3; ++k) {
      const double x = model.positionPool[static_cast<size_t>(v * 4 + k)];
      lo[k] = std::min(lo[k], x);
      hi[k] = std::max(hi[k], x);
    }
  }
  for (int k = 0; k < 3; ++k) centre[k] = (lo[k] + hi[k]) * 0.5;
}

}  // namespace MovenaGL
