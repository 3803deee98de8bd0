/*
 * Edits positions, texture coordinates or normals of the running mesh from data that other meshes
 * hold at the same patch and vertex index. The three public functions share one pattern: pair up
 * the patches, skip pairs that don't match, grow short arrays, change the vertices, then mark the
 * patch and the mesh. Source and target are only read. The two functions driven by a named map
 * look it up once in the source mesh and return early when that mesh has no maps.
 */
#include "scene3d/mesh_modifiers/vertex/s3d_mesh_vertex_blends.h"

#include <algorithm>
#include <cmath>

#include "scene3d/mesh_modifiers/support/s3d_mesh_modifier_support.h"

namespace MovenaGL {

namespace {

namespace mm = S3DMeshModifier;

// The patch pair at `index` when both exist, the source is not exempt and the vertex counts
// agree; else null.
mm::Patch *BlendMatchedWorkPatch(const S3DMeshEditor &work, const S3DMeshEditor &source, uint32_t index,
                        const mm::Patch *&sourcePatch) {
  mm::Patch *w = work.GetPatch(index);
  sourcePatch = source.GetPatch(index);
  if (w == nullptr || sourcePatch == nullptr || mm::IsExempt(*sourcePatch)) return nullptr;
  // Vertices are paired purely by index, so a running patch whose vertex count was changed by an
  // earlier modifier no longer corresponds to the source and is skipped.
  if (w->GetVertexCount() != sourcePatch->GetVertexCount()) return nullptr;
  return w;
}

// Normals current, then the grid's derived data, as the later build would make them.
void BlendBringUpToDate(mm::Patch &patch) {
  patch.ComputeNormals();
  patch.UpdateUsedVertices();
}

}  // namespace

S3DMeshEditor *S3DBlendMorphTarget(S3DMeshEditor &work, const S3DMeshEditor &source, const S3DMeshEditor &target,
                                   double blend) {
  // Written as a negated comparison so that a NaN blend also returns here.
  if (!(std::fabs(blend) >= 1e-5)) return &work;
  if (work.GetPatchCount() == 0 || source.GetPatchCount() == 0) return &work;
  const float factor = static_cast<float>(blend);
  const uint32_t patches = std::min({target.GetPatchCount(), work.GetPatchCount(), source.GetPatchCount()});
  for (uint32_t i = 0; i < patches; ++i) {
    const mm::Patch *s = nullptr;
    mm::Patch *w = BlendMatchedWorkPatch(work, source, i, s);
    const mm::Patch *t = target.GetPatch(i);
    if (w == nullptr || t == nullptr || t->GetVertexCount() != w->GetVertexCount()) continue;
    // The loop writes texCoords[v] for each vertex it moves, so the array must reach the vertex
    // count first. A patch that can't grow is skipped before any of it changes.
    if (!mm::GrowVertexArrays(*w)) continue;
    const uint32_t vertices = w->GetVertexCount();
    const bool weighted = t->weightMapCount > 0;
    for (uint32_t v = 0; v < vertices; ++v) {
      // With a blend of 0.5 and a target weight of 0.4, f is 0.2. A vertex at x = 1 in the source
      // and x = 3 in the target then shifts by 0.2 * 2 = 0.4. The shift is added to the running
      // position, so what earlier modifiers did is kept.
      const float f = weighted ? factor * mm::WeightAt(*t, 0, v) : factor;
      if (f == 0.0f) continue;
      w->positions[v] = mm::Add(w->positions[v], mm::Scale(mm::Sub(t->positions[v], s->positions[v]), f));
      // Coordinates a patch does not hold read as zero.
      const mm::Patch::TexCoord tt = v < t->texCoords.count ? t->texCoords.items[v] : mm::Patch::TexCoord{0, 0};
      const mm::Patch::TexCoord st = v < s->texCoords.count ? s->texCoords.items[v] : mm::Patch::TexCoord{0, 0};
      w->texCoords[v].u += (tt.u - st.u) * f;
      w->texCoords[v].v += (tt.v - st.v) * f;
      // Set only once a vertex has really been blended, so a patch whose factors are all zero is
      // not flagged as changed.
      w->geometryChanged = w->changed = 1;
    }
    work.MarkEdited();
  }
  return &work;
}

S3DMeshEditor *S3DBlendNormalsToward(S3DMeshEditor &work, const S3DMeshEditor &source,
                                     const SSystem::SString &mapName, const double normal[3], double coverage) {
  const int64_t map = mm::FindWeightMap(source, mapName);
  if (map < 0) return &work;
  const mm::Vector3 toward{static_cast<float>(normal[0]), static_cast<float>(normal[1]), static_cast<float>(normal[2])};
  const float cover = static_cast<float>(coverage);
  const uint32_t patches = std::min(work.GetPatchCount(), source.GetPatchCount());
  for (uint32_t i = 0; i < patches; ++i) {
    const mm::Patch *s = nullptr;
    mm::Patch *w = BlendMatchedWorkPatch(work, source, i, s);
    if (w == nullptr) continue;
    // Runs before the normals are marked as fixed, so the blend starts from normals that fit the
    // current positions.
    BlendBringUpToDate(*w);
    // The running mesh keeps the blended normals; the item's own mesh is never marked, so its
    // later rebuilds still recompute its normals.
    w->flags |= mm::Patch::kFixedNormals;
    if (!mm::GrowVertexArrays(*w)) continue;
    const uint32_t vertices = w->GetVertexCount();
    for (uint32_t v = 0; v < vertices; ++v) {
      float e = mm::WeightAt(*s, static_cast<uint64_t>(map), v) * cover;
      // A weight of 0.8 with a coverage of 1.5 gives 1.2, which is cut to 1 and replaces the
      // normal entirely. Negative and NaN products become 0 and leave the normal alone.
      e = e > 0.0f ? std::min(e, 1.0f) : 0.0f;
      w->normals[v] = mm::Add(w->normals[v], mm::Scale(mm::Sub(toward, w->normals[v]), e));
    }
    w->changed = 1;
  }
  work.MarkEdited();
  return &work;
}

S3DMeshEditor *S3DDisplaceAlongNormals(S3DMeshEditor &work, const S3DMeshEditor &source,
                                       const SSystem::SString &mapName, double scale, double baseWeight) {
  const int64_t map = mm::FindWeightMap(source, mapName);
  if (map < 0) return &work;
  const float factor = static_cast<float>(scale);
  const float base = static_cast<float>(baseWeight);
  const uint32_t patches = std::min(work.GetPatchCount(), source.GetPatchCount());
  for (uint32_t i = 0; i < patches; ++i) {
    const mm::Patch *s = nullptr;
    mm::Patch *w = BlendMatchedWorkPatch(work, source, i, s);
    if (w == nullptr) continue;
    // Normals are refreshed for the shape the earlier modifiers left. They are not recomputed
    // inside the loop, so moving one vertex doesn't alter the direction of the next.
    BlendBringUpToDate(*w);
    if (!mm::GrowVertexArrays(*w)) continue;
    const uint32_t vertices = w->GetVertexCount();
    for (uint32_t v = 0; v < vertices; ++v) {
      // With a base of 0.5 and a scale of 2, a weight of 0.75 moves the vertex 0.5 along its
      // normal and a weight of 0.25 moves it 0.5 the other way. A vertex without a stored weight
      // counts as 0, so a base other than zero moves it too.
      const float d = (mm::WeightAt(*s, static_cast<uint64_t>(map), v) - base) * factor;
      w->positions[v] = mm::Add(w->positions[v], mm::Scale(w->normals[v], d));
    }
    w->geometryChanged = w->changed = 1;
  }
  work.MarkEdited();
  return &work;
}

}  // namespace MovenaGL
