/*
 * Draws one shared source buffer in a pose of its own. NewReferenceVariantBuffer pairs a source
 * with a fresh variant; bone, morph, enable and material calls then go to that variant, while the
 * geometry stays in the source and is reached through GetStorage(). Both draw methods lock the
 * source and let it walk its records, handing it this object, or a given pose, for the per-mesh
 * state. The instance list is separate state under instanceLock_, kept as three parallel arrays
 * that must grow and clear together.
 */
#include "common/movenagl/render/buffer/s3d_render_variant_buffer.h"

#include <cstring>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderVariantBuffer, "MovenaGL::S3DRenderVariantBuffer", S3DVertexBuffer)

S3DVertexBufferInterface *S3DRenderBuffer::NewReferenceVariantBuffer() {
  // The new object takes over the variant made here and refers to this buffer without owning it,
  // so this buffer has to stay alive longer than the result.
  return new S3DRenderVariantBuffer(this, CreateVariantBuffer());
}

// Passing false tells the base class that the source is borrowed, so its destructor leaves the
// source in place. The variant may be null: the state calls below test for it.
S3DRenderVariantBuffer::S3DRenderVariantBuffer(S3DVertexBufferInterface *source, S3DVertexVariantBuffer *variant)
    : S3DVertexBuffer(source, false), variant_(variant) {}

// Only the variant belongs to this object. Variants added as instances are other callers' objects
// and are not deleted here.
S3DRenderVariantBuffer::~S3DRenderVariantBuffer() { delete variant_; }

int32_t S3DRenderVariantBuffer::RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask,
                                               int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                               const float *instanceMatrices, const Color3D *instanceColours) {
  // The cast yields null unless the storage really is an S3DRenderBuffer, whose record walking is
  // needed below; the draw then reports 1 without touching the target.
  auto *source = BSLCast<S3DRenderBuffer>(static_cast<S3DRenderBufferInterface *>(GetStorage()));
  if (source == nullptr) return 1;
  source->ForgetDeletedShadersInRecords();
  // The lock is the source's, not one of this object, because the records being read are shared
  // with every other user of that source. It is held until the runs have been sent.
  SSystem::SCriticalSection::ScopedLock lock(&source->GetLock());
  // Passing this makes the runs refer to this buffer, so its enable flags, materials and bones
  // apply instead of those stored in the source.
  return source->RenderMeshRunsTo(target, this, excludeMask, firstMesh, endMesh, instanceCount, instanceMatrices,
                                  instanceColours);
}

// Follows the same steps as RenderBufferTo but sends primitive lists and has no exclude mask to
// pass on.
int32_t S3DRenderVariantBuffer::RenderPrimitivesInPose(S3DRenderBufferInterface *target, int64_t firstMesh,
                                                       int64_t endMesh, uint64_t instanceCount,
                                                       const float *instanceMatrices, const Color3D *instanceColours,
                                                       S3DVertexVariantBuffer *pose) {
  auto *source = BSLCast<S3DRenderBuffer>(static_cast<S3DRenderBufferInterface *>(GetStorage()));
  if (source == nullptr) return 1;
  source->ForgetDeletedShadersInRecords();
  SSystem::SCriticalSection::ScopedLock lock(&source->GetLock());
  // A null pose selects this object, whose getters lead to variant_; an instance's own variant can
  // be given instead to draw the same records in another pose.
  return source->RenderVariantPrimitivesTo(target, pose != nullptr ? pose : this, firstMesh, endMesh, instanceCount,
                                           instanceMatrices, instanceColours);
}

// Each forward below returns its fallback when there is no variant: 1 for a status, otherwise 0,
// false or nullptr. It does not fall back to the source's state.
#define MGL_VARIANT_CALL(call, fallback) return variant_ != nullptr ? variant_->call : fallback

// This and the following seven overrides keep the state private. Without them the base class would
// forward to the source, and one variant's pose would change every user of that source.
int32_t S3DRenderVariantBuffer::SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices,
                                              const float *translations) {
  MGL_VARIANT_CALL(SetBoneMatrix(mesh, count, matrices, translations), 1);
}
uint64_t S3DRenderVariantBuffer::GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices,
                                               float *translations) {
  MGL_VARIANT_CALL(GetBoneMatrix(mesh, capacity, matrices, translations), 0);
}
int32_t S3DRenderVariantBuffer::SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                                       uint64_t count) {
  MGL_VARIANT_CALL(SetMorphingApplication(mesh, targets, weights, count), 1);
}
int32_t S3DRenderVariantBuffer::GetMorphingApplication(int64_t mesh, int64_t *target, float *weight,
                                                       uint64_t entry) {
  MGL_VARIANT_CALL(GetMorphingApplication(mesh, target, weight, entry), 1);
}
int32_t S3DRenderVariantBuffer::EnableToRenderMesh(int64_t first, int64_t end, bool enable) {
  MGL_VARIANT_CALL(EnableToRenderMesh(first, end, enable), 1);
}
bool S3DRenderVariantBuffer::IsEnabledToRenderMesh(int64_t mesh) {
  MGL_VARIANT_CALL(IsEnabledToRenderMesh(mesh), false);
}
int32_t S3DRenderVariantBuffer::SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) {
  MGL_VARIANT_CALL(SetMaterialToRenderMesh(mesh, material), 1);
}
S3DMaterial *S3DRenderVariantBuffer::GetMaterialToRenderMesh(int64_t mesh) {
  MGL_VARIANT_CALL(GetMaterialToRenderMesh(mesh), nullptr);
}

#undef MGL_VARIANT_CALL

// Only records the mode in this object; the instance list is neither filled nor cleared by
// switching it.
int32_t S3DRenderVariantBuffer::EnableMultiInstancingMode(bool enable) {
  multiInstancing_ = enable;
  return 0;
}

// The count can change once the lock is released, which is why GetInstancingEntries checks its
// range again.
uint64_t S3DRenderVariantBuffer::GetInstancingCount() {
  SSystem::SCriticalSection::ScopedLock lock(&instanceLock_);
  return instanceVariants_.size();
}

// Copies a range of instances into whichever output arrays are not null. The range is taken whole
// or refused: nothing is shortened to fit.
uint64_t S3DRenderVariantBuffer::GetInstancingEntries(S3DVertexVariantBuffer **variants, float *matrices,
                                                      Color3D *colours, uint64_t first, uint64_t count) {
  SSystem::SCriticalSection::ScopedLock lock(&instanceLock_);
  const uint64_t stored = instanceVariants_.size();
  // Subtracting after the first test avoids overflow in first + count. With 5 stored and first 3,
  // a count of 2 passes, while a count of 3 exceeds 5 - 3 and returns 0.
  if (first > stored || count > stored - first) return 0;
  if (variants != nullptr) std::memcpy(variants, instanceVariants_.data() + first, count * sizeof(*variants));
  // One matrix is 16 floats, or 64 bytes. For first 2 and count 3 the copy skips 32 floats and
  // takes 192 bytes.
  if (matrices != nullptr) std::memcpy(matrices, instanceMatrices_.data() + first * 16, count * 64);
  if (colours != nullptr) std::memcpy(colours, instanceColours_.data() + first, count * sizeof(Color3D));
  return count;
}

// All three arrays are emptied under one lock so that a reader never finds them with different
// lengths. The variants themselves are not deleted.
int32_t S3DRenderVariantBuffer::ClearAllInstance() {
  SSystem::SCriticalSection::ScopedLock lock(&instanceLock_);
  instanceVariants_.clear();
  instanceMatrices_.clear();
  instanceColours_.clear();
  return 0;
}

// Matrix and colour are copied, but the variant is kept as a bare pointer, so it must stay alive
// while it is listed.
int32_t S3DRenderVariantBuffer::AddInstanceVariant(S3DVertexVariantBuffer *variant, const float *matrix,
                                                   const Color3D *colour) {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  SSystem::SCriticalSection::ScopedLock lock(&instanceLock_);
  // A null matrix means the identity, so each instance always adds 16 floats and entry i starts at
  // float i * 16.
  const float *m = matrix != nullptr ? matrix : kIdentity;
  instanceMatrices_.insert(instanceMatrices_.end(), m, m + 16);
  instanceColours_.push_back(colour != nullptr ? *colour : Color3D{0xFFFFFFFF, 0});
  instanceVariants_.push_back(variant);
  return 0;
}

}  // namespace MovenaGL
