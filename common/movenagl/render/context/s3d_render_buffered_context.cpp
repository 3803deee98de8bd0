/*
 * Records drawing calls into render buffers and replays them later into a real context. There is
 * one buffer for each parallax view; SelectParallaxView picks the one being written, and
 * RenderBuffersTo plays them all back. Small primitives first collect in merger_, and
 * FlushMergedPrimitives moves that batch into the current buffer, so whatever depends on order
 * must flush it first. The 2D and image calls build their geometry in shared scratch arrays and
 * end in AddIndexedPrimitiveList. Where both are needed, a buffer's lock is taken before the merge
 * lock.
 */
#include "common/movenagl/render/context/s3d_render_buffered_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/image/mgl_image_replay_guard.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderBufferedContext, "MovenaGL::S3DRenderBufferedContext",
                            S3DRenderParameterContext, MGLDrawContextInterface)

namespace {

using BufferedLock = SSystem::SCriticalSection::ScopedLock;

constexpr double kBufferedPi = 3.14159265358979323846;
// Shared by the three fill materials, which differ only in how they treat the depth buffer.
constexpr uint64_t kBufferedFillShading = shadingVertexAlpha | shadingNoReflectObject | shadingNoShadowObject;

void SetBufferedMaterialFlags(S3DMaterial *material, uint64_t flags) {
  SurfaceAttribute attribute = DefaultSurfaceAttribute();
  attribute.flagsShading = flags;
  material->SetSurfaceAttribute(attribute);
}

// round(value * 65536) kept within what a 64-bit position can hold (NaN counts as 0).
int64_t BufferedFixed(double value, double scale) {
  double v = value * scale;
  // An infinity becomes plus or minus 1e15, and a NaN fails both comparisons and becomes 0. The
  // bound has to come before llround, whose result is unspecified when the value does not fit.
  if (!std::isfinite(v)) v = v > 0 ? 1e15 : (v < 0 ? -1e15 : 0);
  v = std::clamp(v, -1e15, 1e15);
  return std::llround(v);
}

// Mixes all four bytes, the top one included, with weight g of 256 for b. At g = 0 the result is
// exactly a; at g = 128, bytes 0 and 200 give 200 * 128 >> 8 = 100. With g at its highest, 255, b
// is almost but not fully reached: 0 and 255 give 254.
uint32_t BlendBufferedColours(uint32_t a, uint32_t b, uint32_t g) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= (((ca * (256 - g) + cb * g) >> 8) & 0xFF) << shift;
  }
  return out;
}

// The top byte counts as opacity taken from the first word, which becomes a grey of 255 minus that
// byte, while the low 24 bits pass to the second word. For example 0x40FF0000 gives 255 - 64 =
// 191, so the pair is 0xFFBFBFBF and 0x00FF0000.
Color3D BufferedVertexColour(uint32_t c) {
  return Color3D{0xFF000000u | (255 - (c >> 24)) * 0x010101u, c & 0x00FFFFFF};
}

// With paintFixedPosition the value is 16.16 fixed point: 98304 stands for 1.5. Otherwise it is
// whole pixels.
float PaintPositionComponent(int32_t value, uint32_t flags) {
  return (flags & paintFixedPosition) != 0 ? static_cast<float>(value / 65536.0) : static_cast<float>(value);
}

}  // namespace

S3DRenderBufferedContext::S3DRenderBufferedContext(int32_t initialView) {
  mglInstallImageNoShadeMaterials();
  SetBufferedMaterialFlags(&depthMaterial_, kBufferedFillShading);
  SetBufferedMaterialFlags(&noDepthMaterial_, kBufferedFillShading | shadingNoZBuffer);
  SetBufferedMaterialFlags(&noDepthWriteMaterial_, kBufferedFillShading | shadingZBufferNoWrite);
  selectedView_ = initialView;
  // Slot 0, the one for view -1, gets its buffer at once. The other two are made by SelectSlot
  // when first chosen.
  slots_[0].buffer = CreateRenderBuffer();
  if (slots_[0].buffer != nullptr) slots_[0].buffer->EnableDepthOrdering(true);
  if (initialView >= -1 && initialView <= 1) {
    SelectSlot(initialView);
    if (currentBuffer_ != nullptr) {
      // The setters pass state to the buffer only when they are called, so the first buffer has to
      // be given what contextSet_ already holds.
      currentBuffer_->SetShadingFlag(contextSet_.nShadingFlags);
      currentBuffer_->AttachCustomShader(contextSet_.pShader);
      currentBuffer_->SetOffsetBorderColor(contextSet_.opbBorder.rgbBorder);
      currentBuffer_->SetOffsetBorderCoefficient(contextSet_.opbBorder.aThickness, contextSet_.opbBorder.bThickness);
    }
  }
}

S3DRenderBufferedContext::~S3DRenderBufferedContext() {
  for (ViewSlot &slot : slots_) {
    delete slot.buffer;
    slot.buffer = nullptr;
  }
}

S3DRenderBuffer *S3DRenderBufferedContext::CreateRenderBuffer() { return new S3DRenderBuffer; }

// Maps view -1, 0 or 1 to slot 0, 1 or 2 and creates a missing buffer. The index is not checked
// here, so callers test the range first.
void S3DRenderBufferedContext::SelectSlot(int32_t view) {
  ViewSlot &slot = slots_[view + 1];
  if (slot.buffer == nullptr) {
    slot.buffer = CreateRenderBuffer();
    if (slot.buffer != nullptr) slot.buffer->EnableDepthOrdering(true);
  }
  currentSlot_ = &slot;
  currentBuffer_ = slot.buffer;
}

// ---- Merging ---------------------------------------------------------------------------------

uint64_t S3DRenderBufferedContext::MergedIndexCount() const {
  // Locked even for a single read, since another thread may be flushing the batch.
  BufferedLock lock(&mergeLock_);
  return merger_.indexCount;
}

// Records the batch as one primitive list in the current buffer and empties it. The result is 0
// when there was nothing to record and 1 when the batch had to be dropped because no buffer is
// selected.
int32_t S3DRenderBufferedContext::FlushMergedPrimitives() {
  S3DRenderBuffer *buffer = currentBuffer_;
  // The buffer's lock is held across the push, the recording and the pop below, so no other thread
  // holding it can record in between under the identity transformation.
  BufferedLock bufferLock(buffer != nullptr ? &buffer->GetLock() : nullptr);
  BufferedLock lock(&mergeLock_);
  if (merger_.indexCount == 0) {
    // Vertices without indices (a two-point polygon) draw nothing.
    if (merger_.vertexCount != 0) merger_ = S3DPrimitiveMerger{};
    mergedFlags_ = 0;
    return 0;
  }
  if (buffer == nullptr) {
    merger_ = S3DPrimitiveMerger{};
    mergedFlags_ = 0;
    return 1;
  }
  // A fence asked for by any merged primitive is honoured here, once for the whole batch. That is
  // why the list itself is recorded with flags 0.
  if ((mergedFlags_ & renderFenceOrder) != 0) buffer->Flush();
  buffer->PushTransformation();
  static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static constexpr double kOrigin[3] = {0, 0, 0};
  const Color3D white{0xFFFFFFFF, 0};
  // Append was handed the transformation of each primitive along with its vertices, so the batch
  // is recorded under the identity. Leaving the buffer's current transformation in place would
  // apply one twice.
  buffer->SetMatrixTransformation(kIdentity, kOrigin, &white, 0);
  buffer->AddIndexedPrimitiveList(
      merger_.material, 0, merger_.type, merger_.indexCount, merger_.vertexCount,
      reinterpret_cast<const float *>(merger_.positions.data()),
      merger_.normals.empty() ? nullptr : reinterpret_cast<const float *>(merger_.normals.data()),
      merger_.texCoords.empty() ? nullptr : merger_.texCoords.data(),
      merger_.colours.empty() ? nullptr : merger_.colours.data(), merger_.indices.data());
  // The call above reads straight from the batch's arrays, so they may be emptied only after it
  // returns.
  merger_ = S3DPrimitiveMerger{};
  mergedFlags_ = 0;
  buffer->PopTransformation();
  return 0;
}

// Adds a small primitive to the batch. The caller must have checked that a buffer is selected. If
// the batch refuses the primitive, it is flushed and tried once more empty; a second refusal sends
// the primitive to the buffer unmerged.
int32_t S3DRenderBufferedContext::MergePrimitive(S3DMaterial *material, uint32_t flags, int32_t type,
                                                 uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                                 const float *normals, const float *texCoords,
                                                 const uint32_t *colours, const uint32_t *indices) {
  S3DRenderBuffer *buffer = currentBuffer_;
  // The snapshot takes the buffer's lock: read before the merge lock, which a flush takes after
  // the buffer's (the other order would deadlock with a flush on the rendering thread).
  S3DRenderBuffer::TransformationSnapshot snapshot{};
  buffer->GetMatrixTransformation(snapshot.matrix, snapshot.position, &snapshot.colour, &snapshot.transparency);
  mergeLock_.Lock();
  if (merger_.indexCount + indexCount > kMergeIndexLimit) {
    // The merge lock is let go before each flush, because the flush takes the buffer's lock first.
    // Keeping it would reverse the lock order.
    mergeLock_.Unlock();
    FlushMergedPrimitives();
    mergeLock_.Lock();
  }
  auto append = [&] {
    return merger_.Append(material, type, indexCount, vertexCount, 0, positions, normals, texCoords, colours, nullptr,
                          indices, &snapshot);
  };
  if (append() != 0) {
    mergeLock_.Unlock();
    FlushMergedPrimitives();
    mergeLock_.Lock();
    if (append() != 0) {
      mergeLock_.Unlock();
      // This path leaves mergedFlags_ alone: the primitive carries its own flags to the buffer and
      // is not part of the batch.
      return buffer->AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions, normals,
                                             texCoords, colours, indices);
    }
  }
  // Flags gather over the batch, so one primitive with renderFenceOrder makes the whole batch
  // fenced when it is flushed.
  mergedFlags_ |= flags;
  mergeLock_.Unlock();
  return 0;
}

int32_t S3DRenderBufferedContext::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                          uint64_t indexCount, uint64_t vertexCount,
                                                          const float *positions, const float *normals,
                                                          const float *texCoords, const uint32_t *colours,
                                                          const uint32_t *indices) {
  S3DRenderBuffer *buffer = currentBuffer_;
  if (buffer == nullptr) return 1;
  // No vertices is a success that records nothing and leaves unguarded_ as it was.
  if (vertexCount == 0) return 0;
  // Fills use one of the three materials of this object, and image calls raise imageRecording_
  // around their recording. Whatever else arrives here came from outside those paths and is marked
  // as unguarded.
  if (imageRecording_ == 0 && material != &depthMaterial_ && material != &noDepthMaterial_ &&
      material != &noDepthWriteMaterial_) {
    unguarded_ = true;
  }
  // Both counts must be below 256: 255 indices with 255 vertices may merge, while 256 of either go
  // straight to the buffer.
  if (indexCount < 256 && vertexCount < 256 && (flags & renderNoMerge) == 0) {
    return MergePrimitive(material, flags, type, indexCount, vertexCount, positions, normals, texCoords, colours,
                          indices);
  }
  // A fenced primitive must follow the small ones added before it, so the batch is recorded first.
  // Without the flag the batch stays, and its earlier primitives may enter the buffer after this
  // one.
  if ((flags & renderFenceOrder) != 0) FlushMergedPrimitives();
  return buffer->AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, positions, normals,
                                         texCoords, colours, indices);
}

int32_t S3DRenderBufferedContext::AddVertexBuffer(S3DMaterial *material, uint32_t flags,
                                                  S3DVertexBufferInterface *buffer, int64_t firstMesh, int64_t endMesh,
                                                  uint64_t instanceCount, const float *instanceMatrices,
                                                  const Color3D *instanceColours) {
  if (currentBuffer_ == nullptr) return 1;
  // Vertex buffers are never merged, and the pending batch is not flushed for them.
  unguarded_ = true;
  return currentBuffer_->AddVertexBuffer(material, flags, buffer, firstMesh, endMesh, instanceCount,
                                         instanceMatrices, instanceColours);
}

// ---- State forwarded to the buffer -----------------------------------------------------------

int32_t S3DRenderBufferedContext::SetShadingFlag(uint64_t flags) {
  S3DRenderParameterContext::SetShadingFlag(flags);
  return currentBuffer_ != nullptr ? currentBuffer_->SetShadingFlag(flags) : 0;
}

int32_t S3DRenderBufferedContext::AttachCustomShader(S3DCustomShader *shader) {
  if (shader != nullptr) unguarded_ = true;
  S3DRenderParameterContext::AttachCustomShader(shader);
  if (currentBuffer_ == nullptr) return 0;
  // Batched primitives were added under the previous shader, so they are recorded before the new
  // one is attached.
  FlushMergedPrimitives();
  return currentBuffer_->AttachCustomShader(shader);
}

// Reaches the buffers of all three views, not just the selected one. The batch goes first, so that
// what it holds is in a buffer by the time the buffers are told.
void S3DRenderBufferedContext::ForgetCustomShaders() {
  FlushMergedPrimitives();
  S3DRenderParameterContext::ForgetCustomShader();
  S3DRenderBuffer *buffers[3];
  {
    // Only the pointers are copied under the reference lock; the buffers are called after it is
    // released, because their own locks must not be taken inside it.
    BufferedLock lock(SSystem::ReferenceLock);
    for (int i = 0; i < 3; ++i) buffers[i] = slots_[i].buffer;
  }
  for (S3DRenderBuffer *buffer : buffers) {
    if (buffer != nullptr) buffer->ForgetCustomShaders();
  }
}

S3DCustomShader *S3DRenderBufferedContext::GetCustomShader() {
  return currentBuffer_ != nullptr ? currentBuffer_->GetCustomShader() : S3DRenderParameterContext::GetCustomShader();
}

int32_t S3DRenderBufferedContext::AppendMatrixTransformation(const double *matrix, const double *position,
                                                             const Color3D *colour, uint32_t transparency) {
  // The buffer and the base class each keep a transformation stack. Both get every change, so that
  // they stay equal; the result comes from the base.
  if (currentBuffer_ != nullptr) currentBuffer_->AppendMatrixTransformation(matrix, position, colour, transparency);
  return S3DRenderParameterContext::AppendMatrixTransformation(matrix, position, colour, transparency);
}

int32_t S3DRenderBufferedContext::SetMatrixTransformation(const double *matrix, const double *position,
                                                          const Color3D *colour, uint32_t transparency) {
  if (currentBuffer_ != nullptr) currentBuffer_->SetMatrixTransformation(matrix, position, colour, transparency);
  return S3DRenderParameterContext::SetMatrixTransformation(matrix, position, colour, transparency);
}

int32_t S3DRenderBufferedContext::SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                                         uint64_t count) {
  // Uniforms are kept only by the buffer, so without one the call fails with 1.
  unguarded_ = true;
  return currentBuffer_ != nullptr ? currentBuffer_->SetCustomShaderUniform(name, kind, data, count) : 1;
}

int32_t S3DRenderBufferedContext::ResetCustomShaderUniform() {
  return currentBuffer_ != nullptr ? currentBuffer_->ResetCustomShaderUniform() : 1;
}

int32_t S3DRenderBufferedContext::SetOffsetBorderColor(uint32_t colour) {
  if (currentBuffer_ != nullptr) currentBuffer_->SetOffsetBorderColor(colour);
  return S3DRenderParameterContext::SetOffsetBorderColor(colour);
}

int32_t S3DRenderBufferedContext::SetOffsetBorderCoefficient(float a, float b) {
  if (currentBuffer_ != nullptr) currentBuffer_->SetOffsetBorderCoefficient(a, b);
  return S3DRenderParameterContext::SetOffsetBorderCoefficient(a, b);
}

int32_t S3DRenderBufferedContext::SetOptionalFeature(int32_t feature, int32_t param1, const void *data,
                                                     uint64_t size) {
  unguarded_ = true;
  if (currentBuffer_ != nullptr) currentBuffer_->SetOptionalFeature(feature, param1, data, size);
  return S3DRenderParameterContext::SetOptionalFeature(feature, param1, data, size);
}

int32_t S3DRenderBufferedContext::GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) {
  // The buffer keeps only the features it draws with; what it does not answer (the
  // environment map, the whole context set) is kept here, where the setter stored it too.
  if (currentBuffer_ != nullptr) {
    const int32_t answer = currentBuffer_->GetOptionalFeature(feature, param1, out, size);
    if (answer == 0) return 0;
  }
  return S3DRenderParameterContext::GetOptionalFeature(feature, param1, out, size);
}

int32_t S3DRenderBufferedContext::SetCamera(const double matrix[9], const double position[3]) {
  if (matrix == nullptr || position == nullptr) return 3;
  if (currentBuffer_ != nullptr) currentBuffer_->SetCameraTransformation(matrix, position);
  return S3DRenderParameterContext::SetCamera(matrix, position);
}

int32_t S3DRenderBufferedContext::GetRenderingCapacity(RenderingCapacity *capacity) {
  if (capacity == nullptr) return 3;
  std::memset(capacity, 0, sizeof(*capacity));
  capacity->kind = 3;
  capacity->flags1 = 1;
  return 0;
}

int32_t S3DRenderBufferedContext::SelectParallaxView(int32_t view) {
  // The batch belongs to the buffer still selected. After the switch it would be recorded into the
  // other view.
  FlushMergedPrimitives();
  int32_t result = S3DRenderParameterContext::SelectParallaxView(view);
  // Guards slots_ while SelectSlot may store a new buffer there, since RenderBuffersTo and
  // DiscardBuffers read the slots under the same lock. A view out of range returns 1 and leaves
  // the selected slot as it was.
  BufferedLock lock(SSystem::ReferenceLock);
  if (view < -1 || view > 1) return 1;
  SelectSlot(view);
  return result;
}

int32_t S3DRenderBufferedContext::SetRenderingBufferSize(uint32_t size) {
  // Widened before multiplying: in 32 bits the product would wrap from a size of 89,478,486
  // upwards.
  if (currentBuffer_ != nullptr) currentBuffer_->SetBufferUnitSize(uint64_t{size} * 48);
  return 0;
}

// ---- Transformations -------------------------------------------------------------------------

int32_t S3DRenderBufferedContext::PushTransformation() {
  if (currentBuffer_ != nullptr) currentBuffer_->PushTransformation();
  return S3DRenderParameterContext::PushTransformation();
}

int32_t S3DRenderBufferedContext::PopTransformation() {
  // The batch was merged under the state being left: it is recorded before that state goes.
  if (currentBuffer_ != nullptr && MergedIndexCount() != 0) FlushMergedPrimitives();
  if (currentBuffer_ != nullptr) currentBuffer_->PopTransformation();
  return S3DRenderParameterContext::PopTransformation();
}

int32_t S3DRenderBufferedContext::ResetTransformation() {
  if (currentBuffer_ != nullptr) currentBuffer_->ResetTransformation();
  return S3DRenderParameterContext::ResetTransformation();
}

// ---- Untextured 2D -----------------------------------------------------------------------------

S3DMaterial *S3DRenderBufferedContext::SelectFillMaterial(uint32_t flags) {
  // The no-write flag is tested first, so it wins when both flags are set. With neither, the fill
  // ignores the z buffer.
  if ((flags & paintWithZOrderNoWrite) != 0) return &noDepthWriteMaterial_;
  if ((flags & paintWithZOrder) != 0) return &depthMaterial_;
  return &noDepthMaterial_;
}

// Fills colours_ with one colour pair for each point: from the linear table, from the ring table,
// or, when no gradation is usable, the same flat colour for all.
void S3DRenderBufferedContext::ComputeGradationColors(const float *points, uint64_t count, uint32_t argb,
                                                      uint32_t flags) {
  colours_.resize(count);
  const uint64_t entries = gradationTable_.size();
  if (gradationMode_ == 1 && entries >= 1) {
    for (uint64_t k = 0; k < count; ++k) {
      // Projects the point onto the gradient, measured in table entries, then splits it in 16.16
      // form into an entry and a weight of 0 to 255. With three colours from x = 0 to 100 the step
      // is 0.02, so x = 25 gives d = 0.5, t = 32768, i = 0 and g = 128: halfway between the first
      // two colours. Beyond the far end i and j are both the last entry, so the weight no longer
      // matters.
      const double d = (points[2 * k] - gradationOrigin_[0]) * double{gradationStep_[0]} +
                       (points[2 * k + 1] - gradationOrigin_[1]) * double{gradationStep_[1]};
      const int64_t t = BufferedFixed(d, 65536.0);
      const int64_t i = std::clamp<int64_t>(t >> 16, 0, static_cast<int64_t>(entries) - 1);
      const int64_t j = std::min<int64_t>(i + 1, static_cast<int64_t>(entries) - 1);
      const uint32_t g = static_cast<uint32_t>((t >> 8) & 255);
      colours_[k] = BufferedVertexColour(BlendBufferedColours(gradationTable_[i], gradationTable_[j], g));
    }
    return;
  }
  if (gradationMode_ == 2 && entries >= 2) {
    const int64_t ring = static_cast<int64_t>(entries) - 1;
    for (uint64_t k = 0; k < count; ++k) {
      // The y difference is negated because screen y grows downwards, which makes angles grow
      // counter-clockwise as seen on the screen.
      const double a = std::atan2(-(double{points[2 * k + 1]} - gradationOrigin_[1]),
                                  double{points[2 * k]} - gradationOrigin_[0]);
      const int64_t p = BufferedFixed((static_cast<double>(entries) - 2) / (2 * kBufferedPi) * (a + gradationOffset_), 256.0);
      // Adding ring and reducing again turns a negative remainder into a valid one: -1 with a ring
      // of 4 becomes 3. The index ends between 0 and entries - 2, so the entry after it exists. At
      // least two entries keep ring from being zero.
      const int64_t i = (((p >> 8) % ring) + ring) % ring;
      const int64_t j = std::min<int64_t>(i + 1, static_cast<int64_t>(entries) - 1);
      colours_[k] = BufferedVertexColour(BlendBufferedColours(gradationTable_[i], gradationTable_[j],
                                                              static_cast<uint32_t>(p & 255)));
    }
    return;
  }
  const uint32_t alpha = argb >> 24;
  uint32_t rgb = argb & 0x00FFFFFF;
  // With either of these flag bits set, the colour is scaled by 256 minus the top byte of argb:
  // for 128, a channel of 200 becomes 200 * 128 >> 8 = 100. For 0 it stays unchanged.
  if ((flags & 0x880000) != 0) {
    uint32_t scaled = 0;
    for (int shift = 0; shift < 24; shift += 8) scaled |= ((((rgb >> shift) & 0xFF) * (256 - alpha)) >> 8) << shift;
    rgb = scaled;
  }
  const Color3D colour{0xFF000000u | (255 - alpha) * 0x010101u, rgb};
  std::fill(colours_.begin(), colours_.end(), colour);
}

// The common path of fills, lines and points: it turns the points into vertices, colours and
// indices and records them with a fence under the screen-plane transformation. Bad arguments are
// refused before the push, so the later pop always has its partner.
int32_t S3DRenderBufferedContext::Record2DPrimitive(Primitive2D kind, const float *points, uint64_t pointCount,
                                                    uint32_t argb, uint32_t flags, double z) {
  S3DRenderBuffer *buffer = currentBuffer_;
  if (buffer == nullptr) return 1;
  if (points == nullptr || pointCount > kMax2DVertices) return 3;
  if (kind == Primitive2D::fill && pointCount < 2) return 3;
  buffer->PushTransformation();
  int32_t result;
  {
    // Held while the transformation is replaced and the primitive recorded, so that a flush by
    // another thread cannot come between the two.
    BufferedLock lock(&buffer->GetLock());
    SetScreenPlaneTransformation(buffer, flags, z);
    positions_.assign(pointCount, MGLVector4{0, 0, 0, 0});
    for (uint64_t k = 0; k < pointCount; ++k) {
      positions_[k].x = points[2 * k];
      positions_[k].y = points[2 * k + 1];
    }
    ComputeGradationColors(points, pointCount, argb, flags);
    indices_.clear();
    int32_t type = primitiveTriangle;
    uint64_t indexCount = 0;
    if (kind == Primitive2D::fill) {
      // A fan around point 0: five points give (0,1,2), (0,2,3) and (0,3,4). The fan matches the
      // outline when the polygon is convex.
      for (uint64_t k = 2; k < pointCount; ++k) indices_.insert(indices_.end(), {0u, uint32_t(k - 1), uint32_t(k)});
      indexCount = indices_.size();
    } else if (kind == Primitive2D::lines) {
      type = primitiveLine;
      // Neighbouring points are joined into one open line, so four points give three segments. The
      // test is written as k + 1 < pointCount because pointCount - 1 would wrap for an empty list.
      for (uint64_t k = 0; k + 1 < pointCount; ++k) indices_.insert(indices_.end(), {uint32_t(k), uint32_t(k + 1)});
      indexCount = indices_.size();
    } else {
      type = primitivePoint;
      // Points need no index list: the count is that of the vertices, and the index pointer is
      // passed as null below.
      indexCount = pointCount;
    }
    // A fill of two points has no triangles; its empty index list is still a list.
    static const uint32_t kNoIndices[1] = {0};
    const uint32_t *indexData = indices_.empty() ? kNoIndices : indices_.data();
    result = AddIndexedPrimitiveList(SelectFillMaterial(flags), renderFenceOrder, type, indexCount, pointCount,
                                     reinterpret_cast<const float *>(positions_.data()), nullptr, nullptr,
                                     reinterpret_cast<const uint32_t *>(colours_.data()),
                                     kind == Primitive2D::points ? nullptr : indexData);
  }
  // Unless the caller allows delay or gives up ordering, the drawing is flushed at once, batch
  // included.
  if ((flags & (paintDelayable | paintOrderNoCare)) == 0) Flush();
  buffer->PopTransformation();
  return result;
}

int32_t S3DRenderBufferedContext::FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                                uint32_t flags, double z) {
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  // Summed in 64 bits, so a rectangle reaching past the 32-bit range does not overflow before it
  // becomes a float.
  const float right = static_cast<float>(int64_t{x} + width), bottom = static_cast<float>(int64_t{y} + height);
  const float points[8] = {left, top, left, bottom, right, bottom, right, top};
  return FillPolygon(points, 4, argb, flags, z);
}

int32_t S3DRenderBufferedContext::FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                              double z) {
  return Record2DPrimitive(Primitive2D::fill, points, count, argb, flags, z);
}

int32_t S3DRenderBufferedContext::DrawPoints(const float *points, uint32_t count, uint32_t argb, uint32_t flags,
                                             double z) {
  return Record2DPrimitive(Primitive2D::points, points, count, argb, flags, z);
}

int32_t S3DRenderBufferedContext::DrawThinLines(const float *points, uint32_t segments, uint32_t argb,
                                                uint32_t flags, double z) {
  // Zero segments would still ask for one point, so that case is answered here without reading
  // points.
  if (segments == 0) return currentBuffer_ != nullptr ? 0 : 1;
  // A line of n segments has n + 1 points. The sum is made in 64 bits so that the largest count
  // cannot wrap to 0 and pass the limit test.
  return Record2DPrimitive(Primitive2D::lines, points, uint64_t{segments} + 1, argb, flags, z);
}

// Only the mode is reset. The table stays until the next gradation replaces it, but flat colour is
// used from now on.
void S3DRenderBufferedContext::FreeGradation() { gradationMode_ = 0; }

int32_t S3DRenderBufferedContext::SetLinearGradation(const uint32_t *colours, uint32_t count, float x0, float y0,
                                                     float x1, float y1) {
  if (colours == nullptr || count == 0 || count > kMax2DVertices) return 3;
  gradationTable_.assign(colours, colours + count);
  gradationOrigin_[0] = x0;
  gradationOrigin_[1] = y0;
  const double dx = double{x1} - x0, dy = double{y1} - y0;
  const double squared = dx * dx + dy * dy;
  // Scales the direction so that its dot product with a point's offset runs from 0 at the start to
  // count - 1 at the end. Three colours over (0,0) to (100,0) give 2 / 10000, hence a step of 0.02
  // in x. When both ends coincide the step is zero, and finite points get the first colour.
  const double scale = squared > 0 ? (count - 1.0) / squared : 1.0;
  gradationStep_[0] = static_cast<float>(dx * scale);
  gradationStep_[1] = static_cast<float>(dy * scale);
  gradationMode_ = 1;
  return 0;
}

int32_t S3DRenderBufferedContext::SetRingedGradation(const uint32_t *colours, uint32_t count, float xCenter,
                                                     float yCenter, float startAngle) {
  if (colours == nullptr || count < 2 || count > kMax2DVertices || !std::isfinite(startAngle)) return 3;
  gradationTable_.assign(colours, colours + count);
  gradationOrigin_[0] = xCenter;
  gradationOrigin_[1] = yCenter;
  // Equals 4 pi minus the start angle reduced to one turn: for 5 pi / 2 the floor is 1, and 6 pi -
  // 2.5 pi = 3.5 pi. The offset stays above 2 pi, so adding an atan2 angle, at least -pi, never
  // gives a negative sum.
  gradationOffset_ = static_cast<float>((std::floor(startAngle / (2 * kBufferedPi)) * 2 + 4) * kBufferedPi - startAngle);
  gradationMode_ = 2;
  return 0;
}

// ---- Images ----------------------------------------------------------------------------------

void S3DRenderBufferedContext::SetupPaintTransformation(S3DRenderBuffer *buffer, const MGLPaintParam *param) {
  // The screen plane comes first and replaces the old state; the image's affine and paint position
  // are then appended to it. The caller pushes before this call and pops afterwards.
  SetScreenPlaneTransformation(buffer, param->nFlags, param->zOrder);
  const MGLAffine a = param->pAffine != nullptr ? *param->pAffine : MGLAffine{1, 0, 0, 1, 0, 0};
  const double matrix[9] = {a.a11, a.a12, 0, a.a21, a.a22, 0, 0, 0, 1};
  const double position[3] = {a.a13 + PaintPositionComponent(param->ptPaintX, param->nFlags),
                              a.a23 + PaintPositionComponent(param->ptPaintY, param->nFlags), 0};
  // Bits 16 to 23 of the flags choose how rgbColorParam is used: 0x82 puts it in the first colour
  // word, 0x80 in the second with white in the first. DrawImageList splits it the same way into
  // mul and add.
  const uint32_t function = (param->nFlags >> 16) & 0xFF;
  Color3D colour{};
  const Color3D *given = nullptr;
  if (function == 0x82) {
    colour = Color3D{param->rgbColorParam, 0};
    given = &colour;
  } else if (function == 0x80) {
    colour = Color3D{0xFFFFFF, param->rgbColorParam};
    given = &colour;
  }
  // A negative transparency counts as 0.
  const uint32_t transparency = static_cast<uint32_t>(std::max(param->nTransparency, 0));
  buffer->AppendMatrixTransformation(matrix, position, given, transparency);
}

// Records the triangles already built in the scratch arrays. A nonzero shapeResult is handed back
// without recording, so callers can carry a shape error past the point where they pop the
// transformation.
int32_t S3DRenderBufferedContext::RecordImageTriangles(const MGLPaintParam *param,
                                                       S3DMaterial *material, bool smoothing, uint64_t triangleCount,
                                                       uint64_t vertexCount, int32_t shapeResult) {
  int32_t result = shapeResult;
  if (result == 0) {
    const bool delayable = (param->nFlags & (paintDelayable | paintOrderNoCare)) != 0;
    // Merging is allowed only for a smoothed image whose drawing may be delayed; otherwise the
    // list goes to the buffer on its own. The fence is set in both cases.
    const uint32_t flags = smoothing && delayable ? renderFenceOrder : renderFenceOrder | renderNoMerge;
    // Raised only around the call, so that AddIndexedPrimitiveList does not mark image drawing as
    // unguarded. It must return to its old value, or later primitives would go unmarked.
    ++imageRecording_;
    result = AddIndexedPrimitiveList(material, flags, primitiveTriangle, triangleCount * 3, vertexCount,
                                     reinterpret_cast<const float *>(positions_.data()), nullptr, texCoords_.data(),
                                     nullptr, indices_.data());
    --imageRecording_;
  }
  return result;
}

int32_t S3DRenderBufferedContext::DrawImage(const MGLPaintParam *param, MGLImageObject *image,
                                            const MGLRect *srcClip) {
  S3DRenderBuffer *buffer = currentBuffer_;
  if (buffer == nullptr || image == nullptr || param == nullptr) return 1;
  MGLRect rect{};
  // An image may be a part of a larger atlas, and rect receives its place there. srcClip is
  // relative to the image: with the image at (64,32), a clip at (10,5) starts at (74,37) in the
  // atlas.
  MGLImageObject *atlas = image->GetReferenceSource(&rect, -1);
  if (atlas == nullptr) return 1;
  if (srcClip != nullptr) {
    rect.x += srcClip->x;
    rect.y += srcClip->y;
    rect.width = srcClip->width;
    rect.height = srcClip->height;
  }
  bool smoothing = false;
  S3DMaterial *material = MGLImageNoShadeMaterialInterface::SelectImageMaterial(atlas, param->nFlags, 0, &smoothing);
  if (material == nullptr) return 1;
  mglMarkImageMemoryDrawn(atlas->GetImageMemory());
  buffer->PushTransformation();
  int32_t result;
  {
    BufferedLock lock(&buffer->GetLock());
    SetupPaintTransformation(buffer, param);
    int32_t shape = 0;
    uint64_t n = 4;
    positions_.clear();
    if ((param->nFlags & paintPolygonShaped) != 0) {
      if (param->pVertices == nullptr || param->countVertex < 3 || param->countVertex > kMax2DVertices) {
        // The error is carried on instead of returned, because the pushed transformation still has
        // to be popped.
        shape = 1;
        n = 0;
      } else {
        n = param->countVertex;
        for (uint64_t k = 0; k < n; ++k) {
          positions_.push_back(MGLVector4{param->pVertices[2 * k], param->pVertices[2 * k + 1], 0, 0});
        }
      }
    } else {
      const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
      positions_ = {MGLVector4{0, 0, 0, 0}, MGLVector4{0, h, 0, 0}, MGLVector4{w, h, 0, 0}, MGLVector4{w, 0, 0, 0}};
    }
    texCoords_.resize(n * 2);
    indices_.clear();
    for (uint64_t k = 0; k < n; ++k) {
      // A vertex serves twice: as the position in the image's own pixels and, moved by the atlas
      // offset, as the texture coordinate. Both are pixels, not fractions of the texture. A quad
      // gives the triangles (0,1,2) and (0,2,3).
      texCoords_[2 * k] = positions_[k].x + static_cast<float>(rect.x);
      texCoords_[2 * k + 1] = positions_[k].y + static_cast<float>(rect.y);
      if (k >= 1 && k + 1 < n) indices_.insert(indices_.end(), {0u, uint32_t(k), uint32_t(k + 1)});
    }
    // The test keeps n - 2 from wrapping when a bad shape left no vertices.
    result = RecordImageTriangles(param, material, smoothing, n >= 2 ? n - 2 : 0, n, shape);
  }
  if ((param->nFlags & (paintDelayable | paintOrderNoCare)) == 0) Flush();
  buffer->PopTransformation();
  return result;
}

int32_t S3DRenderBufferedContext::DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh,
                                           uint32_t heightMesh, const MGLPaintParam *param, MGLImageObject *image,
                                           const MGLRect *srcClip) {
  S3DRenderBuffer *buffer = currentBuffer_;
  const uint64_t columns = widthMesh, rows = heightMesh;
  // The two 32-bit counts are multiplied in 64 bits, so the product is zero only if one of them
  // is.
  if (columns * rows == 0 || dstMesh == nullptr || image == nullptr || param == nullptr || buffer == nullptr) {
    return 3;
  }
  // The renderers draw meshes with 16-bit indices. Each side is checked first so that the
  // product cannot wrap.
  if (columns >= 65536 || rows >= 65536) return 3;
  const uint64_t perRow = columns + 1, points = perRow * (rows + 1);
  // A mesh of 255 by 255 cells has 256 * 256 = 65536 points, whose last index, 65535, still fits
  // in 16 bits. One more column gives 65792 points and is refused.
  if (points > 65536) return 3;
  MGLRect rect{};
  MGLImageObject *atlas = image->GetReferenceSource(&rect, -1);
  if (atlas == nullptr) return 1;
  if (srcClip != nullptr) {
    rect.x += srcClip->x;
    rect.y += srcClip->y;
    rect.width = srcClip->width;
    rect.height = srcClip->height;
  }
  bool smoothing = false;
  S3DMaterial *material = MGLImageNoShadeMaterialInterface::SelectImageMaterial(atlas, param->nFlags, 0, &smoothing);
  if (material == nullptr) return 1;
  mglMarkImageMemoryDrawn(atlas->GetImageMemory());
  buffer->PushTransformation();
  int32_t result;
  {
    BufferedLock lock(&buffer->GetLock());
    SetupPaintTransformation(buffer, param);
    positions_.resize(points);
    texCoords_.resize(points * 2);
    for (uint64_t r = 0; r <= rows; ++r) {
      for (uint64_t c = 0; c <= columns; ++c) {
        const uint64_t k = r * perRow + c;
        positions_[k] = MGLVector4{dstMesh[2 * k], dstMesh[2 * k + 1], 0, 0};
        if (srcMesh != nullptr) {
          texCoords_[2 * k] = srcMesh[2 * k];
          texCoords_[2 * k + 1] = srcMesh[2 * k + 1];
        } else {
          // Without a source mesh the image is spread evenly over the cells: with rect.x = 10,
          // width 100 and four columns, column 1 lies at 35.
          texCoords_[2 * k] = static_cast<float>(c * (double{float(rect.width)} / columns) + rect.x);
          texCoords_[2 * k + 1] = static_cast<float>(r * (double{float(rect.height)} / rows) + rect.y);
        }
      }
    }
    indices_.clear();
    for (uint64_t r = 0; r < rows; ++r) {
      for (uint64_t c = 0; c < columns; ++c) {
        // Corners a and b are on the upper grid row, c2 and d below them. With two columns perRow
        // is 3, so the first cell gives (0,3,4) and (0,4,1).
        const uint32_t a = static_cast<uint32_t>(r * perRow + c), b = a + 1;
        const uint32_t c2 = a + static_cast<uint32_t>(perRow), d = c2 + 1;
        indices_.insert(indices_.end(), {a, c2, d, a, d, b});
      }
    }
    result = RecordImageTriangles(param, material, smoothing, columns * rows * 2, points, 0);
  }
  if ((param->nFlags & (paintDelayable | paintOrderNoCare)) == 0) Flush();
  buffer->PopTransformation();
  return result;
}

// Draws many images of one atlas as a single primitive list. Each entry's position, affine and
// colour are worked into its vertices here, so one material and one transformation serve them all;
// the material, screen plane and z order come from the first entry.
int32_t S3DRenderBufferedContext::DrawImageList(uint32_t count, const MGLPaintParam *params,
                                                MGLImageObject *const *images, const MGLRect *rects) {
  if (count == 0) return 0;
  S3DRenderBuffer *buffer = currentBuffer_;
  if (params == nullptr || images == nullptr || buffer == nullptr || images[0] == nullptr) return 3;
  MGLRect firstRect{};
  MGLImageObject *atlas = images[0]->GetReferenceSource(&firstRect, -1);
  if (atlas == nullptr) return 3;
  bool smoothing = false;
  S3DMaterial *material =
      MGLImageNoShadeMaterialInterface::SelectImageMaterial(atlas, params[0].nFlags, shadingVertexAlpha, &smoothing);
  if (material == nullptr) return 1;
  positions_.clear();
  texCoords_.clear();
  colours_.clear();
  indices_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const MGLPaintParam &p = params[i];
    MGLRect rect{};
    // Every entry must lie in the first one's atlas; others are left out.
    if (images[i] == nullptr || images[i]->GetReferenceSource(&rect, -1) != atlas) continue;
    if (rects != nullptr) {
      rect.x += rects[i].x;
      rect.y += rects[i].y;
      rect.width = rects[i].width;
      rect.height = rects[i].height;
    }
    const float *shape;
    float quad[8];
    uint64_t n;
    if ((p.nFlags & paintPolygonShaped) != 0) {
      if (p.pVertices == nullptr || p.countVertex < 3) continue;
      shape = p.pVertices;
      n = p.countVertex;
    } else {
      const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
      const float q[8] = {0, 0, 0, h, w, h, w, 0};
      std::memcpy(quad, q, sizeof(quad));
      shape = quad;
      n = 4;
    }
    // Leaving here records nothing, not even the entries already gathered, since the list is added
    // only after the loop.
    if (positions_.size() + n > kMax2DVertices) return 3;
    const MGLAffine a = p.pAffine != nullptr ? *p.pAffine : MGLAffine{1, 0, 0, 1, 0, 0};
    const float X = PaintPositionComponent(p.ptPaintX, p.nFlags) + a.a13;
    const float Y = PaintPositionComponent(p.ptPaintY, p.nFlags) + a.a23;
    const uint32_t function = (p.nFlags >> 16) & 0xFF;
    uint32_t mul = function == 0x82 ? p.rgbColorParam : 0xFFFFFF;
    uint32_t add = function == 0x80 ? p.rgbColorParam : 0;
    if (p.nTransparency >= 0 && p.nTransparency <= 255) {
      // The second colour is scaled by 256 - transparency, the top byte of the first set to 255 -
      // transparency. At 64, that byte is 191 and an added channel of 200 becomes 200 * 192 >> 8 =
      // 150.
      const uint32_t keep = 256 - static_cast<uint32_t>(p.nTransparency);
      mul = (mul & 0x00FFFFFF) | ((255 - static_cast<uint32_t>(p.nTransparency)) << 24);
      uint32_t scaled = 0;
      for (int shift = 0; shift < 32; shift += 8) scaled |= ((((add >> shift) & 0xFF) * keep) >> 8) << shift;
      add = scaled;
    } else {
      mul &= 0x00FFFFFF;
    }
    // Taken before this entry's vertices are added, so its indices start at its own first vertex:
    // the second quad uses (4,5,6) and (4,6,7).
    const uint32_t base = static_cast<uint32_t>(positions_.size());
    for (uint64_t k = 0; k < n; ++k) {
      const float px = shape[2 * k], py = shape[2 * k + 1];
      positions_.push_back(MGLVector4{px * a.a11 + py * a.a12 + X, px * a.a21 + py * a.a22 + Y, 0, 0});
      texCoords_.push_back(px + static_cast<float>(rect.x));
      texCoords_.push_back(py + static_cast<float>(rect.y));
      colours_.push_back(Color3D{mul, add});
      if (k >= 1 && k + 1 < n) indices_.insert(indices_.end(), {base, base + uint32_t(k), base + uint32_t(k + 1)});
    }
  }
  // When every entry was left out, this is a success with nothing recorded.
  if (positions_.empty()) return 0;
  buffer->PushTransformation();
  int32_t result;
  {
    BufferedLock lock(&buffer->GetLock());
    SetScreenPlaneTransformation(buffer, params[0].nFlags, params[0].zOrder);
    mglMarkImageMemoryDrawn(atlas->GetImageMemory());
    ++imageRecording_;
    result = AddIndexedPrimitiveList(material, renderFenceOrder | renderNoMerge, primitiveTriangle, indices_.size(),
                                     positions_.size(), reinterpret_cast<const float *>(positions_.data()), nullptr,
                                     texCoords_.data(), reinterpret_cast<const uint32_t *>(colours_.data()),
                                     indices_.data());
    --imageRecording_;
  }
  buffer->PopTransformation();
  return result;
}

// ---- Frame -----------------------------------------------------------------------------------

int32_t S3DRenderBufferedContext::Flush() {
  // The batch has to enter the buffer first, or the buffer's flush would miss it.
  FlushMergedPrimitives();
  return currentBuffer_ != nullptr ? currentBuffer_->Flush() : 0;
}

int32_t S3DRenderBufferedContext::Finish() {
  // Only closes the batch. The actual drawing happens when RenderBuffersTo replays the buffers.
  FlushMergedPrimitives();
  return 0;
}

// Clears nothing at once: colour and flags are noted in the current slot and applied by
// RenderBuffersTo before it replays that slot's records. A later clear replaces one still pending.
int32_t S3DRenderBufferedContext::FillClearTarget(uint32_t argb, uint32_t flags) {
  if (currentSlot_ == nullptr) return 1;
  if (flags == 0 && currentBuffer_ != nullptr) {
    // Everything recorded before the clear goes, the merge batch with it.
    {
      BufferedLock lock(&mergeLock_);
      merger_ = S3DPrimitiveMerger{};
      mergedFlags_ = 0;
    }
    // Called after the merge lock is released, since a clear may wait for replays and the lock
    // should not be held through that wait.
    currentBuffer_->ClearBuffer();
  } else {
    Flush();
  }
  currentSlot_->clearColour = argb;
  currentSlot_->clearFlags = flags;
  currentSlot_->clearPending = true;
  return 0;
}

void S3DRenderBufferedContext::ApplyPendingClear(S3DRenderContextInterface *target, ViewSlot &slot, bool drop) {
  target->FillClearTarget(slot.clearColour, static_cast<uint32_t>(slot.clearFlags));
  if (drop) slot.clearPending = false;
}

// Replays the recorded work into target. With nothing recorded for either eye and no stereo
// targets, the shared buffer is played once; otherwise it is played once for each eye, followed by
// that eye's own buffer. The target's view and camera are restored after the stereo passes.
int32_t S3DRenderBufferedContext::RenderBuffersTo(S3DRenderContextInterface *target, uint64_t excludeMask) {
  if (target == nullptr) return 3;
  FlushMergedPrimitives();
  S3DRenderBuffer *single, *right, *left;
  bool stereoRecords;
  {
    BufferedLock lock(SSystem::ReferenceLock);
    single = slots_[0].buffer;
    right = slots_[1].buffer;
    left = slots_[2].buffer;
  }
  // The reference lock is a leaf: a buffer's lock is taken after it is let go (a drawing thread
  // holds its buffer's lock while it takes the reference lock to hold a material).
  if (single != nullptr) single->Flush();
  stereoRecords = (right != nullptr && !right->IsBufferEmpty()) || (left != nullptr && !left->IsBufferEmpty());
  S3DRenderBufferInterface *sink = target;
  if (!stereoRecords && !stereoTargetsSet_) {
    target->SelectParallaxView(stereoViewAuto);
    if (slots_[0].clearPending) ApplyPendingClear(target, slots_[0], true);
    if (single != nullptr) single->RenderProgressively(sink, excludeMask);
    return 0;
  }
  const int32_t savedView = target->CurrentParallaxView();
  double savedCamera[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, savedPosition[3] = {0, 0, 0};
  target->GetCamera(savedCamera, savedPosition);
  // Replaying moves the cursor on, so its start is kept for the second eye. If it goes from 10 to
  // 25 for the first, it is set back to 10 and the second eye gets the same records.
  uint64_t firstPass = single != nullptr ? single->GetReplayCursor() : 0;
  for (int32_t eye = 0; eye < 2; ++eye) {
    ViewSlot &own = slots_[eye + 1];
    target->SelectParallaxView(eye);
    if (slots_[0].clearPending) {
      // The shared clear applies to both eyes, so it stays pending after the first and is dropped
      // with the second.
      ApplyPendingClear(target, slots_[0], eye == 1);
    } else if (own.clearPending) {
      ApplyPendingClear(target, own, true);
    }
    if (single != nullptr) {
      ApplyParallaxView(target, eye);
      if (eye == 1) single->SetReplayCursor(firstPass);
      single->RenderProgressively(sink, excludeMask);
    }
    if (own.buffer != nullptr) {
      // The shared records were drawn after ApplyParallaxView for this eye. The eye's own records
      // use this context's camera as it was set.
      target->SetCamera(cameraMatrix_, cameraPosition_);
      own.buffer->Flush();
      own.buffer->RenderProgressively(sink, excludeMask);
    }
  }
  target->SelectParallaxView(savedView);
  target->SetCamera(savedCamera, savedPosition);
  return 0;
}

void S3DRenderBufferedContext::DiscardBuffers() {
  S3DRenderBuffer *buffers[3];
  {
    // The buffers are taken under the lock and cleared after it: a clear waits for replays
    // that may need the lock.
    BufferedLock lock(SSystem::ReferenceLock);
    for (int i = 0; i < 3; ++i) {
      buffers[i] = slots_[i].buffer;
      // A pending clear goes with the records, so the next replay does not clear the target for a
      // frame that was thrown away.
      slots_[i].clearPending = false;
    }
  }
  for (S3DRenderBuffer *buffer : buffers) {
    if (buffer != nullptr) buffer->ClearBuffer();
  }
  DeleteTemporaryObjects();
}

}  // namespace MovenaGL
