// The materials a buffer's records name. A library may remove a material (or its owner delete
// it) while recorded drawing still uses it; every record names its material through a
// reference of the buffer's that the material's end empties, so the record then draws as one
// made without a material.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

S3DMaterialHold S3DRenderBuffer::HoldMaterial(S3DMaterial *material) {
  if (material == nullptr) return {nullptr};
  auto at = std::lower_bound(materialWatches_.begin(), materialWatches_.end(), material,
                             [](const MaterialWatch &w, const S3DMaterial *m) {
                               return reinterpret_cast<uintptr_t>(w.material) < reinterpret_cast<uintptr_t>(m);
                             });
  // The caller's material is alive, so its reference cannot empty meanwhile: it still points
  // at the material, or it emptied when an earlier material at this address ended.
  if (at != materialWatches_.end() && at->material == material && at->watch->GetTarget() == material) {
    return {at->watch};
  }
  try {
    materialReferences_.push_back(std::make_unique<S3DMaterialEndWatch>());
    S3DMaterialEndWatch *watch = materialReferences_.back().get();
    if (materialEndScope_ != nullptr) {
      watch->SetScope(materialEndScope_);
      material->AddImageEndScope(materialEndScope_);
    }
    *watch = material;
    if (at != materialWatches_.end() && at->material == material) {
      at->watch = watch;
    } else {
      materialWatches_.insert(at, MaterialWatch{material, watch});
    }
    return {watch};
  } catch (const std::bad_alloc &) {
    return {nullptr};  // out of memory: drawn with the default material
  }
}

S3DMaterial *S3DRenderBuffer::GetDefaultMaterial() { return S3DMaterialHold{&defaultMaterial_}.Get(); }

void S3DRenderBuffer::AttachDefaultMaterial(S3DMaterial *material) { defaultMaterial_ = material; }

void S3DRenderBuffer::SetMaterialEndScope(const std::shared_ptr<MGLImageEndScope> &scope) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (materialEndScope_ == scope) return;
  materialEndScope_ = scope;
  defaultMaterial_.SetScope(scope);
  for (const std::unique_ptr<S3DMaterialEndWatch> &watch : materialReferences_) {
    watch->SetScope(scope);
    if (scope == nullptr) continue;
    // A material still named under the reference lock cannot finish ending meanwhile: its end
    // tells this watch first.
    SSystem::SCriticalSection::ScopedLock named(SSystem::ReferenceLock);
    if (S3DMaterial *material = watch->Get()) material->AddImageEndScope(scope);
  }
}

}  // namespace MovenaGL
