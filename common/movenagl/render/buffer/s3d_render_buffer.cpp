// Construction, destruction, mesh queries, per-mesh switches, bounds and clearing.
#include "common/movenagl/render/buffer/s3d_render_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderBuffer, "MovenaGL::S3DRenderBuffer", S3DRenderBufferInterface)

S3DRenderBuffer::S3DRenderBuffer() : contextSet_(DefaultContextSet()) {
  // Starts signalled, because no replay is running. LockWithoutReplays waits on this event first,
  // so the first clear would otherwise block for ever.
  replayIdle_.Initialize();
  replayIdle_.SetSignal();
}

// Clearing comes first: it waits for running replays and deletes the held objects while the rest
// of the buffer still stands. The nodes are released with free, which runs no destructor, so their
// uniform tables are deleted by hand.
S3DRenderBuffer::~S3DRenderBuffer() {
  ClearBuffer();
  ReleaseAllDeviceResources();
  for (TransformationNode *list : {current_, freeNodes_}) {
    while (list != nullptr) {
      TransformationNode *next = list->next;
      delete list->uniforms;
      std::free(list);
      list = next;
    }
  }
  current_ = freeNodes_ = nullptr;
}

// Mesh numbers count from the replay cursor, not from the first record: with the cursor at 3, mesh
// 2 is records_[5]. Negative numbers and those past the end give null. The record lives until the
// next clear, so callers that use it should hold the lock.
S3DRenderBuffer::Primitive *S3DRenderBuffer::MeshAt(int64_t mesh) const {
  if (mesh < 0) return nullptr;
  const uint64_t index = replayCursor_ + static_cast<uint64_t>(mesh);
  return index < records_.size() ? records_[index] : nullptr;
}

uint64_t S3DRenderBuffer::GetMeshCount() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  return records_.size() - replayCursor_;
}

bool S3DRenderBuffer::IsBufferEmpty() { return replayCursor_ >= records_.size(); }

// The array pointers in info work both ways: null on entry means the array is not wanted, and a
// wanted array the record lacks is mostly answered by setting its pointer to null. With a count of
// 0 no vertex data is copied. Answers 1 for a null info, an unknown mesh or a vertex-buffer
// reference, and 3 when first lies past the vertices.
int32_t S3DRenderBuffer::GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first,
                                       uint32_t flags) {
  if (info == nullptr) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *record = MeshAt(mesh);
  if (record == nullptr) return 1;
  // Set before the type is tested, so the material of a vertex-buffer reference is still reported
  // although the call answers 1.
  info->pMaterial = record->material;
  if (record->type == primitiveVertexBuffer) return 1;
  info->typeMesh = record->type;
  info->countPrimitive = static_cast<uint32_t>(std::min<uint64_t>(record->primitiveCount, UINT32_MAX));
  info->countVertex = static_cast<uint32_t>(std::min<uint64_t>(record->vertexCount, UINT32_MAX));
  std::memcpy(info->vCenter, record->centre, sizeof(info->vCenter));
  info->fpRadius = record->radius;
  info->densityValue = record->densityValue;
  info->densityFactor = record->densityFactor;
  info->extendWidth = record->extendWidth;
  if (count > 0) {
    if (first >= record->vertexCount) return 3;
    // The range is cut at the record's end: with 100 vertices, first 90 and count 20, ten are
    // copied. The caller is not told the shorter number, but can work it out from countVertex.
    const uint64_t n = std::min(count, record->vertexCount - first);
    auto copy = [n, first](auto *&out, const void *source, uint64_t size) {
      if (out == nullptr) return;
      if (source == nullptr) {
        out = nullptr;
        return;
      }
      std::memcpy(out, static_cast<const uint8_t *>(source) + first * size, n * size);
    };
    // Bit 0: the morphed arrays; bit 1: then skinned.
    const MGLVector4 *positions = record->positions, *normals = record->normals;
    const float *texCoords = record->texCoords;
    const uint32_t *colours = record->colours;
    bool blended = false;
    if ((flags & 1) && record->targetCount > 0 && record->appliedCount > 0) {
      ApplyMorphing(record);
      // Streams the blend did not produce keep the record's own arrays.
      if (record->morphPositions != nullptr) {
        blended = true;
        positions = record->morphPositions;
        if (record->morphNormals) normals = record->morphNormals;
        if (record->morphTexCoords) texCoords = record->morphTexCoords;
        if (record->morphColours) colours = record->morphColours;
      }
    }
    // The vertices read here are skinned: the record's own skin is of its blend, which a read
    // without bit 0 does not take.
    std::vector<MGLVector4> skinP, skinN;
    const bool bones = (flags & 2) && record->boneCount > 0 && record->boneMatrices != nullptr &&
                       record->weightMaps != nullptr;
    // True when the record's stored skin would be built on the morphed positions, which is wrong
    // for a caller that asked for bones without morphing.
    const bool recordSkinsBlend =
        record->targetCount > 0 && record->appliedCount > 0 && record->morphPositions != nullptr;
    if (bones && recordSkinsBlend && !blended && positions != nullptr) {
      // Zeroed because SkinVertices adds into its outputs. These arrays hold just the requested
      // range, so they are copied out below from their start, without the offset first.
      skinP.assign(n, MGLVector4{});
      if (normals != nullptr) skinN.assign(n, MGLVector4{});
      SkinVertices(*record, positions, normals, first, n, skinP.data(), normals != nullptr ? skinN.data() : nullptr);
    } else if (bones) {
      ApplyBones(record);
      // While skinning is still pending the stored skin is not current, so the unskinned arrays
      // are answered.
      if (record->skinPositions != nullptr && !record->skinningPending) {
        positions = record->skinPositions;
        if (record->skinNormals) normals = record->skinNormals;
      }
    }
    if (!skinP.empty()) {
      if (info->pvVertex != nullptr) std::memcpy(info->pvVertex, skinP.data(), n * 16);
      if (info->pvNormal != nullptr) {
        if (skinN.empty()) {
          info->pvNormal = nullptr;
        } else {
          std::memcpy(info->pvNormal, skinN.data(), n * 16);
        }
      }
    } else {
      copy(info->pvVertex, positions, 16);
      copy(info->pvNormal, normals, 16);
    }
    copy(info->pvUVMap, texCoords, 8);
    copy(info->pColor, colours, 8);
    // This pointer stays set when the record has no attribute data, and the caller's array is then
    // left as it was. CollectVertexBufferMeshes fills its array with zeros beforehand for that
    // reason.
    if (info->pExtendData != nullptr && record->extendData != nullptr) {
      std::memcpy(info->pExtendData, record->extendData + first * record->extendWidth,
                  n * record->extendWidth * sizeof(float));
    }
  }
  // Index lists are copied whole whatever count and first say, so their values number the record's
  // vertices and not those of the requested range.
  if (info->pIndexedList != nullptr) {
    if (record->type == primitiveTriangle && record->indices != nullptr) {
      // Callers size the list from the primitive count reported above; indices left over from
      // a count that was no multiple of three are not copied past it.
      const uint64_t copied = std::min<uint64_t>(record->indexCount, uint64_t{info->countPrimitive} * 3);
      std::memcpy(info->pIndexedList, record->indices, copied * 4);
    } else {
      info->pIndexedList = nullptr;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (info->pSubIndexedList[i] == nullptr) continue;
    if (record->subIndices[i] != nullptr) {
      std::memcpy(info->pSubIndexedList[i], record->subIndices[i], uint64_t{record->subIndexCounts[i]} * 4);
    } else {
      info->pSubIndexedList[i] = nullptr;
    }
  }
  return 0;
}

// ---- per-mesh switches ----

int32_t S3DRenderBuffer::EnableToRenderMesh(int64_t first, int64_t end, bool enable) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const auto meshes = static_cast<int64_t>(records_.size() - replayCursor_);
  // A negative end means up to the last mesh. An end past the last one answers 1 after switching
  // the meshes that exist: with 5 meshes, a range of 3 to 8 switches 3 and 4 first.
  if (end < 0) end = meshes;
  if (first >= end) return 0;
  for (int64_t mesh = first; mesh < end; ++mesh) {
    Primitive *record = MeshAt(mesh);
    if (record == nullptr) return 1;
    record->enabled = enable ? 1 : 0;
  }
  return 0;
}

bool S3DRenderBuffer::IsEnabledToRenderMesh(int64_t mesh) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const Primitive *record = MeshAt(mesh);
  return record != nullptr && record->enabled != 0;
}

int32_t S3DRenderBuffer::SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *record = MeshAt(mesh);
  if (record == nullptr) return 1;
  // Stored through the buffer's reference rather than as a bare pointer, so the record reads as
  // having no material once this one is deleted.
  record->material = HoldMaterial(material);
  return 0;
}

S3DMaterial *S3DRenderBuffer::GetMaterialToRenderMesh(int64_t mesh) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const Primitive *record = MeshAt(mesh);
  // Null stands for an unknown mesh, a record without a material and a material that has ended.
  return record != nullptr ? record->material.Get() : nullptr;
}

// ---- bounds ----

bool S3DRenderBuffer::GetCircumscribedParallelepiped(float minimum[3], float maximum[3]) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const bool any = replayCursor_ < records_.size();
  if (!boundsValid_) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    for (uint64_t i = replayCursor_; i < records_.size(); ++i) {
      const Primitive *r = records_[i];
      float rlo[3], rhi[3];
      for (int k = 0; k < 3; ++k) {
        // A vertex-buffer reference counts with the box of its sphere.
        rlo[k] = r->type == primitiveVertexBuffer ? r->centre[k] - r->radius : r->boxMin[k];
        rhi[k] = r->type == primitiveVertexBuffer ? r->centre[k] + r->radius : r->boxMax[k];
        // The first record sets the corners, so the initial zeros do not pull the box to the
        // origin. A NaN left by an earlier record is replaced by the next value, and a later NaN
        // fails the comparison and is passed over.
        if (first || std::isnan(lo[k]) || rlo[k] < lo[k]) lo[k] = rlo[k];
        if (first || std::isnan(hi[k]) || rhi[k] > hi[k]) hi[k] = rhi[k];
      }
      first = false;
    }
    std::memcpy(boundsMin_, lo, sizeof(lo));
    std::memcpy(boundsMax_, hi, sizeof(hi));
    boundsValid_ = true;
  }
  std::memcpy(minimum, boundsMin_, sizeof(boundsMin_));
  std::memcpy(maximum, boundsMax_, sizeof(boundsMax_));
  return any;
}

// Relies on the box call writing zero corners when there are no records, which gives a centre at
// the origin and 0. A box of 3 by 4 by 12 answers 13, twice the distance from the centre to a
// corner.
double S3DRenderBuffer::GetCircumscribedSphere(float centre[3]) {
  float lo[3], hi[3];
  GetCircumscribedParallelepiped(lo, hi);
  double d2 = 0;
  for (int k = 0; k < 3; ++k) {
    centre[k] = (lo[k] + hi[k]) * 0.5f;
    const double d = static_cast<double>(hi[k]) - lo[k];
    d2 += d * d;
  }
  return std::sqrt(d2);
}

// ---- clearing ----

void S3DRenderBuffer::LockWithoutReplays() {
  // The wait happens without the lock because a replay needs the lock to finish. Another replay
  // may start between the wait and the lock, so the count is tested again under the lock and the
  // loop retries if one did.
  for (;;) {
    replayIdle_.Wait(-1);
    lock_.Lock();
    if (runningReplays_ == 0) return;
    lock_.Unlock();
  }
}

// The objects are moved to a local list under the lock and deleted after ClearRecords has released
// its hold on it.
int32_t S3DRenderBuffer::ClearBuffer() {
  std::vector<BSLObject *> held;
  ClearRecords(&held);
  // Outside the lock: an object that ends may wait for a replay (of another buffer) to end.
  for (BSLObject *object : held) delete object;
  return 0;
}

void S3DRenderBuffer::ClearRecords(std::vector<BSLObject *> *held) {
  // Built empty and given the lock after LockWithoutReplays has taken it, so the destructor
  // releases it without locking a second time.
  SSystem::SCriticalSection::ScopedLock lock(nullptr);
  LockWithoutReplays();
  lock.section_ = &lock_;
  ResetPoolsForNextFrame();
  records_.clear();
  // The cursor and the fence are positions in records_, so they go back to zero with it.
  replayCursor_ = 0;
  fenceIndex_ = 0;
  // Frees at once the memory behind the records, their arrays, snapshots and state records.
  // Pointers into it that outlive the clear must be reset below.
  blocks_.FreeAll();
  // No record names a material any more.
  materialWatches_.clear();
  materialReferences_.clear();
  lastStateRecord_ = nullptr;
  // The caller passes an empty list, so the swap also leaves heldObjects_ empty for the next
  // recording.
  held->swap(heldObjects_);
  // The transformation stack outlasts the clear with its matrices and uniforms. What its nodes
  // cached in the freed blocks is dropped, so that the next record makes it anew instead of
  // reading freed memory.
  for (TransformationNode *node = current_; node != nullptr; node = node->next) {
    node->snapshot = nullptr;
    node->stateRecord = nullptr;
    node->flatUniforms = nullptr;
    node->flatUniformCount = 0;
  }
  boundsValid_ = false;
  // Runs after the records are gone, as until then a recorded state could still name a deleted
  // shader.
  ForgetDeletedShaderEntries();
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnClearBuffer(this);
}

}  // namespace MovenaGL
