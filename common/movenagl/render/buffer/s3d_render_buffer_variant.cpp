#include "common/movenagl/render/buffer/s3d_render_buffer_variant.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderBufferVariant, "MovenaGL::S3DRenderBuffer::VariantBuffer",
                            S3DVertexVariantBuffer)

int32_t S3DRenderBufferVariant::SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices,
                                              const float *translations) {
  Entry *e = EntryAt(mesh);
  if (e == nullptr || count == 0 || count != e->boneCount || matrices == nullptr) return 1;
  e->boneMatrices.resize(count);
  std::memcpy(e->boneMatrices.data(), matrices, count * sizeof(MGLMatrix3x4));
  if (translations != nullptr) {
    e->boneTranslations.assign(translations, translations + count * 3);
  } else {
    e->boneTranslations.clear();
  }
  e->bonesChanged = 1;
  return 0;
}

uint64_t S3DRenderBufferVariant::GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices,
                                               float *translations) {
  Entry *e = EntryAt(mesh);
  if (e == nullptr) return 0;
  const uint64_t n = std::min({capacity, e->boneCount, uint64_t(e->boneMatrices.size())});
  if (n > 0 && matrices != nullptr) std::memcpy(matrices, e->boneMatrices.data(), n * sizeof(MGLMatrix3x4));
  if (n > 0 && translations != nullptr) {
    for (uint64_t i = 0; i < n * 3; ++i) translations[i] = i < e->boneTranslations.size() ? e->boneTranslations[i] : 0;
  }
  return e->boneCount;
}

int32_t S3DRenderBufferVariant::SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                                       uint64_t count) {
  Entry *e = EntryAt(mesh);
  if (e == nullptr || count > e->targetCount + 1 || (count > 0 && (!targets || !weights))) return 1;
  const uint64_t before = e->appliedTargets.size();
  std::vector<int64_t> t(e->appliedTargets);
  std::vector<float> w(e->appliedWeights);
  t.resize(std::max<uint64_t>(before, count));
  w.resize(std::max<uint64_t>(before, count));
  int32_t result = 0;
  bool changed = false;
  for (uint64_t stored = 0; stored < count; ++stored) {
    if (targets[stored] >= 0 && static_cast<uint64_t>(targets[stored]) >= e->targetCount) {
      result = 1;
      break;
    }
    // Past the old count only the count tells of a change; a refused list keeps that count.
    if (stored < before) changed |= t[stored] != targets[stored] || w[stored] != weights[stored];
    t[stored] = targets[stored];
    w[stored] = weights[stored];
  }
  const uint64_t kept = result == 0 ? count : before;
  changed |= kept != before;
  t.resize(kept);
  w.resize(kept);
  e->appliedTargets.swap(t);
  e->appliedWeights.swap(w);
  if (changed) e->morphChanged = 1;
  return result;
}

int32_t S3DRenderBufferVariant::GetMorphingApplication(int64_t mesh, int64_t *target, float *weight,
                                                       uint64_t entry) {
  Entry *e = EntryAt(mesh);
  if (e == nullptr || entry >= e->appliedTargets.size()) return 1;
  if (target) *target = e->appliedTargets[entry];
  if (weight) *weight = e->appliedWeights[entry];
  return 0;
}

int32_t S3DRenderBufferVariant::EnableToRenderMesh(int64_t first, int64_t end, bool enable) {
  if (end < 0) end = static_cast<int64_t>(entries_.size());
  if (first >= end) return 0;
  for (int64_t i = first; i < end; ++i) {
    Entry *e = EntryAt(i);
    if (e == nullptr) return 1;
    e->enabled = enable ? 1 : 0;
  }
  return 0;
}

bool S3DRenderBufferVariant::IsEnabledToRenderMesh(int64_t mesh) {
  const Entry *e = EntryAt(mesh);
  return e != nullptr && e->enabled != 0;
}

int32_t S3DRenderBufferVariant::SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) {
  Entry *e = EntryAt(mesh);
  if (e == nullptr) return 1;
  e->materialSet = 1;
  e->material = material;
  return 0;
}

S3DMaterial *S3DRenderBufferVariant::GetMaterialToRenderMesh(int64_t mesh) {
  const Entry *e = EntryAt(mesh);
  return e != nullptr ? e->material : nullptr;
}

// ---- the buffer's side ----

S3DVertexVariantBuffer *S3DRenderBuffer::CreateVariantBuffer() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const uint64_t meshes = records_.size() - replayCursor_;
  auto *variant = new S3DRenderBufferVariant(meshes);
  for (uint64_t i = 0; i < meshes; ++i) {
    const Primitive *r = MeshAt(static_cast<int64_t>(i));
    S3DRenderBufferVariant::Entry &e = *variant->EntryAt(static_cast<int64_t>(i));
    if (r == nullptr) continue;
    e.enabled = r->enabled;
    e.material = r->material;
    e.boneCount = r->boneCount;
    if (r->boneMatrices != nullptr) e.boneMatrices.assign(r->boneMatrices, r->boneMatrices + r->boneCount);
    if (r->boneTranslations != nullptr) {
      e.boneTranslations.assign(r->boneTranslations, r->boneTranslations + r->boneCount * 3);
    }
    e.targetCount = r->targetCount;
    if (r->appliedTargets != nullptr) {
      e.appliedTargets.assign(r->appliedTargets, r->appliedTargets + r->appliedCount);
      e.appliedWeights.assign(r->appliedWeights, r->appliedWeights + r->appliedCount);
    }
  }
  return variant;
}

int32_t S3DRenderBuffer::UpdateVertexVariant(S3DVertexVariantBuffer *variantBase, int64_t first, int64_t end) {
  auto *variant = BSLCast<S3DRenderBufferVariant>(static_cast<BSLObject *>(variantBase));
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const uint64_t meshes = records_.size() - replayCursor_;
  if (variant == nullptr || variant->GetEntryCount() != meshes) return 1;
  if (end < 0 || static_cast<uint64_t>(end) > meshes) end = static_cast<int64_t>(meshes);
  const bool sameVariant = variant == lastVariant_;
  for (int64_t mesh = std::max<int64_t>(first, 0); mesh < end; ++mesh) {
    Primitive *r = MeshAt(mesh);
    const S3DRenderBufferVariant::Entry *e = variant->EntryAt(mesh);
    if (r == nullptr || e == nullptr) continue;
    r->enabled = e->enabled;
    r->material = HoldMaterial(e->material);
    if (r->boneCount > 0 && e->boneCount == r->boneCount && e->boneMatrices.size() == r->boneCount &&
        (e->bonesChanged || !sameVariant)) {
      if (r->boneMatrices == nullptr) {
        r->boneMatrices = static_cast<MGLMatrix3x4 *>(AllocateArray(r->boneCount, 1, sizeof(MGLMatrix3x4)));
      }
      if (r->boneMatrices != nullptr) {
        std::memcpy(r->boneMatrices, e->boneMatrices.data(), r->boneCount * sizeof(MGLMatrix3x4));
        if (!e->boneTranslations.empty()) {
          if (r->boneTranslations == nullptr) {
            r->boneTranslations = static_cast<float *>(AllocateArray(r->boneCount, 3, sizeof(float)));
          }
          if (r->boneTranslations != nullptr) {
            std::memcpy(r->boneTranslations, e->boneTranslations.data(), r->boneCount * 3 * sizeof(float));
          }
        } else {
          r->boneTranslations = nullptr;
        }
        r->skinningPending = 1;
      }
    }
    if (r->targetCount > 0 && (e->morphChanged || !sameVariant) && e->appliedTargets.size() <= r->targetCount + 1) {
      bool flagged = false;
      for (size_t i = 0; i < e->appliedTargets.size(); ++i) {
        const int64_t g = e->appliedTargets[i];
        if (g >= 0 && static_cast<uint64_t>(g) >= r->targetCount) continue;
        r->appliedTargets[i] = g;
        r->appliedWeights[i] = e->appliedWeights[i];
        if (g >= 0 && r->targetFlags[g]) flagged = true;
      }
      r->appliedCount = e->appliedTargets.size();
      r->perVertexMorphing = flagged ? 1 : 0;
      r->morphChanged = 1;
    }
  }
  lastVariant_ = variant;
  return 0;
}

}  // namespace MovenaGL
