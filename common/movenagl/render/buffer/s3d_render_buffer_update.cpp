// Primitive pools (storage handed to the caller, merged per primitive kind) and the in-place
// updates of recorded primitive lists. Indices given here must name vertices of their mesh.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kIndicesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};

template <typename T>
void GrowZeroed(std::vector<T> &items, uint64_t n) {
  if (items.size() < n) items.resize(n, T{});
}

// p' = R^-1 (C p + Tc - Tr); R^-1 is zero when R cannot be inverted.
void InverseOrZero(const double m[9], double out[9]) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  std::fill(out, out + 9, 0.0);
  if (det == 0.0) return;
  const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                         (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                         (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                         (m[0] * m[4] - m[1] * m[3]) / det};
  for (double d : inv) {
    if (!std::isfinite(d)) return;
  }
  std::copy(inv, inv + 9, out);
}

// A pool record can take further vertices and indices at the end of its pool arrays only while
// nothing else of it is sized by their counts.
bool PoolRecordGrowsInPlace(const S3DRenderBuffer::Primitive &r) {
  if (r.weightMaps != nullptr || r.jointMaps != nullptr || r.targetCount > 0 || r.extendData != nullptr ||
      r.morphPositions != nullptr || r.skinPositions != nullptr || r.weightSums != nullptr ||
      r.tangentU != nullptr || r.tangentV != nullptr) {
    return false;
  }
  for (const uint32_t *list : r.subIndices) {
    if (list != nullptr && list != r.indices) return false;
  }
  return true;
}

}  // namespace

int32_t S3DRenderBuffer::AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t c, uint64_t v) {
  if (out == nullptr || type < primitivePoint || type > primitiveTriangleStrip) return 1;
  lock_.Lock();
  PrimitivePool &pool = pools_[PoolOf(type)];
  if ((controlFlags_ & bufferAutoMerge) && !pool.inUse && pool.usedVertices + v <= pool.vertexCapacity &&
      pool.usedIndices + c <= pool.indexCapacity) {
    // An ask for no vertices at the pool's end (or of a pool not yet grown) gets no vertex storage.
    const bool some = v > 0;
    *out = {some ? &pool.positions[pool.usedVertices].x : nullptr, some ? &pool.normals[pool.usedVertices].x : nullptr,
            some ? &pool.texCoords[pool.usedVertices * 2] : nullptr,
            some ? &pool.colours[pool.usedVertices * 2] : nullptr, c > 0 ? &pool.indices[pool.usedIndices] : nullptr};
    pool.handed = *out;
    pool.inUse = true;
    return 0;
  }
  auto *block = static_cast<uint8_t *>(AllocateBytes(v, 48));
  uint32_t *indices = c > 0 ? static_cast<uint32_t *>(AllocateBytes(c, 4)) : nullptr;
  if (block == nullptr || (c > 0 && indices == nullptr)) {
    *out = {};
    lock_.Unlock();
    return 3;
  }
  *out = {reinterpret_cast<float *>(block), reinterpret_cast<float *>(block + 16 * v),
          reinterpret_cast<float *>(block + 32 * v), reinterpret_cast<uint32_t *>(block + 40 * v), indices};
  lastBlockVertices_ = v;
  lastBlockIndices_ = c;
  return 0;
}

int32_t S3DRenderBuffer::AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type,
                                            const PrimitiveBuffer *storage, uint64_t c, uint64_t v) {
  // Unlocks the hold AllocatePrimitiveBuffer left, on every path.
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  lock_.Unlock();
  if (storage == nullptr || type < primitivePoint || type > primitiveTriangleStrip) return 1;
  PrimitivePool &pool = pools_[PoolOf(type)];
  const bool fromPool = pool.inUse && storage->pvVertex == pool.handed.pvVertex &&
                        storage->pIndexedList == pool.handed.pIndexedList;
  if (fromPool) pool.inUse = false;
  if (!IndicesInRange(storage->pIndexedList, c, v)) return 3;
  if (fromPool) {
    if (v > pool.vertexCapacity - pool.usedVertices || c > pool.indexCapacity - pool.usedIndices) return 1;
    // A pool record that began without vertices (or without indices) has no array for this
    // add's to follow on from: the add starts a record of its own.
    // So does one whose record has gained arrays of its own sized for its vertices or indices
    // (bone maps, morph targets, extended attributes, sub-index lists) since it was made.
    Primitive *r = pool.record;
    if (r != nullptr && ((v > 0 && r->positions == nullptr) || (c > 0 && r->indices == nullptr) ||
                         !PoolRecordGrowsInPlace(*r))) {
      r = nullptr;
    }
    if (r != nullptr) {
      const uint64_t base = r->vertexCount;
      // The add's vertices are in the current node's frame, the record's in the frame of the
      // node it was made under (none: world). Snapshots are made lazily, so the current one is
      // made before the two are compared: two missing ones would pass for the same.
      const TransformationSnapshot *s = r->snapshot;
      const TransformationSnapshot *now = current_ != nullptr ? SnapshotOf(current_) : nullptr;
      if (now != s || (current_ != nullptr && now == nullptr)) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        double inverse[9], C[9], Tc[3] = {0, 0, 0}, Tr[3] = {0, 0, 0};
        if (current_ != nullptr) {
          std::memcpy(C, current_->matrix, sizeof(C));
          std::memcpy(Tc, current_->position, sizeof(Tc));
        } else {
          std::copy(identity, identity + 9, C);
        }
        if (s != nullptr) {
          InverseOrZero(s->matrix, inverse);
          std::memcpy(Tr, s->position, sizeof(Tr));
        } else {
          std::copy(identity, identity + 9, inverse);
        }
        auto bring = [&](float *p, bool translate) {
          double world[3];
          for (int k = 0; k < 3; ++k) {
            world[k] = C[k * 3] * p[0] + C[k * 3 + 1] * p[1] + C[k * 3 + 2] * p[2] + (translate ? Tc[k] - Tr[k] : 0);
          }
          for (int k = 0; k < 3; ++k) {
            p[k] = static_cast<float>(inverse[k * 3] * world[0] + inverse[k * 3 + 1] * world[1] +
                                      inverse[k * 3 + 2] * world[2]);
          }
        };
        for (uint64_t i = 0; i < v; ++i) {
          bring(storage->pvVertex + i * 4, true);
          bring(storage->pvNormal + i * 4, false);
        }
      }
      if (storage->pIndexedList != nullptr) {
        for (uint64_t i = 0; i < c; ++i) storage->pIndexedList[i] += static_cast<uint32_t>(base);
      }
      r->primitiveCount += c / kIndicesPerPrimitive[r->type];
      r->indexCount += c;
      r->indexCapacity += c;
      for (uint32_t &n : r->subIndexCounts) n = static_cast<uint32_t>(std::min<uint64_t>(r->indexCount, UINT32_MAX));
      r->vertexCount += v;
      PrepareVertexData(r, r->positions ? &r->positions[0].x : nullptr, nullptr, nullptr, r->colours);
    } else {
      Primitive *record = nullptr;
      const int32_t result = RecordOverStorage(nullptr, flags, type, storage, c, v, &record);
      if (result != 0) return result;
      pool.record = record;
    }
    pool.usedVertices += v;
    pool.usedIndices += c;
    return 0;
  }
  if (material == nullptr && (controlFlags_ & bufferAutoMerge)) {
    pool.usedVertices += v;
    pool.usedIndices += c;
    pool.vertexCapacity = std::max(pool.vertexCapacity, pool.usedVertices);
    pool.indexCapacity = std::max(pool.indexCapacity, pool.usedIndices);
  }
  return RecordOverStorage(material, flags, type, storage, c, v, nullptr);
}

int32_t S3DRenderBuffer::RecordOverStorage(S3DMaterial *material, uint32_t flags, int32_t type,
                                           const PrimitiveBuffer *storage, uint64_t c, uint64_t v, Primitive **made) {
  if (flags & renderFenceOrder) FenceLocked();
  Primitive *record = NewListRecord(material, flags, type, c, v, storage->pIndexedList != nullptr);
  if (record == nullptr) return 3;
  record->positions = reinterpret_cast<MGLVector4 *>(storage->pvVertex);
  record->normals = reinterpret_cast<MGLVector4 *>(storage->pvNormal);
  record->texCoords = storage->pvUVMap;
  record->colours = storage->pColor;
  record->indices = storage->pIndexedList;
  if (made != nullptr) *made = record;
  return CommitAndAppend(record, storage->pvVertex, storage->pvNormal, storage->pvUVMap, storage->pColor);
}

int32_t S3DRenderBuffer::FreePrimitiveBuffer(const PrimitiveBuffer *storage) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  lock_.Unlock();
  if (storage == nullptr) return 0;
  for (PrimitivePool &pool : pools_) {
    if (pool.inUse && storage->pvVertex == pool.handed.pvVertex && storage->pIndexedList == pool.handed.pIndexedList) {
      pool.inUse = false;
      return 0;
    }
  }
  if (storage->pIndexedList != nullptr) blocks_.FreeTopBlock(storage->pIndexedList, lastBlockIndices_ * 4);
  blocks_.FreeTopBlock(storage->pvVertex, lastBlockVertices_ * 48);
  return 0;
}

void S3DRenderBuffer::ResetPoolsForNextFrame() {
  for (PrimitivePool &pool : pools_) {
    pool.record = nullptr;
    pool.inUse = false;
    pool.usedVertices = pool.usedIndices = 0;
    pool.vertexCapacity = (pool.vertexCapacity + 255) & ~uint64_t{255};
    pool.indexCapacity = (pool.indexCapacity + 1023) & ~uint64_t{1023};
    try {
      GrowZeroed(pool.positions, pool.vertexCapacity);
      GrowZeroed(pool.normals, pool.vertexCapacity);
      GrowZeroed(pool.texCoords, pool.vertexCapacity * 2);
      GrowZeroed(pool.colours, pool.vertexCapacity * 2);
      GrowZeroed(pool.indices, pool.indexCapacity);
    } catch (...) {
      // Without memory the pool serves nothing; the block allocator still does.
      pool.vertexCapacity = std::min<uint64_t>({pool.positions.size(), pool.normals.size(),
                                                 pool.texCoords.size() / 2, pool.colours.size() / 2});
      pool.indexCapacity = pool.indices.size();
    }
  }
}

// ---- updates ----

int32_t S3DRenderBuffer::UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t c, uint64_t v,
                                                    const float *P, const float *N, const float *T,
                                                    const uint32_t *C, const uint32_t *I) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer || c > r->indexCapacity || v != r->vertexCount ||
      (P && !r->positions) || (N && !r->normals) || (T && !r->texCoords) || (C && !r->colours) || (I && !r->indices)) {
    return 1;
  }
  if (!IndicesInRange(I, c, v)) return 3;
  if (I != nullptr) {
    std::memcpy(r->indices, I, c * 4);
    r->indexCount = c;
  }
  if (P || N || T || C || r->colours) PrepareVertexData(r, P, N, T, C ? C : r->colours);
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnUpdatePrimitiveList(this, mesh, flags, c, v, P, N, T, C, I);
  return 0;
}

int32_t S3DRenderBuffer::UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t n, uint64_t v,
                                                   const float *P, const float *N, const float *T,
                                                   const uint32_t *C, const uint32_t *I) {
  if (n > UINT64_MAX / 3) return 1;
  return UpdateIndexedPrimitiveList(mesh, flags, n * 3, v, P, N, T, C, I);
}

int32_t S3DRenderBuffer::UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t n, const float *P,
                                             const float *N, const float *T, const uint32_t *C) {
  if (n > UINT64_MAX - 2) return 1;
  return UpdateIndexedPrimitiveList(mesh, flags, n + 2, n + 2, P, N, T, C, nullptr);
}

int32_t S3DRenderBuffer::UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t n,
                                                      const uint32_t *I) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer || list > 3 || I == nullptr || n > UINT32_MAX / 3) return 1;
  const uint64_t count = n * 3;
  if (!IndicesInRange(I, count, r->vertexCount)) return 3;
  if (r->subIndices[list] == nullptr || r->subIndices[list] == r->indices) {
    auto *own = static_cast<uint32_t *>(AllocateBytes(count, 4));
    if (own == nullptr) return 3;
    r->subIndices[list] = own;
  } else if (r->subIndexCounts[list] < count) {
    return 1;
  }
  std::memcpy(r->subIndices[list], I, count * 4);
  r->subIndexCounts[list] = static_cast<uint32_t>(count);
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnUpdateSubIndexList(this, mesh, list, flags, n, I);
  return 0;
}

int32_t S3DRenderBuffer::SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t v, const float *data) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer || v != r->vertexCount || data == nullptr) return 1;
  if (r->extendData != nullptr) {
    if (width > r->extendWidth) return 1;
  } else {
    r->extendData = static_cast<float *>(AllocateArray(width, v, sizeof(float)));
    if (r->extendData == nullptr) return 3;
  }
  r->extendWidth = width;
  std::memcpy(r->extendData, data, width * v * sizeof(float));
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnSetExtendVertexAttribute(this, mesh, width, v, data);
  return 0;
}

int32_t S3DRenderBuffer::SetSubMeshDensity(int64_t mesh, int64_t value, float factor) {
  Primitive *r = MeshAt(mesh);
  if (r == nullptr) return 1;
  r->densityValue = value;
  r->densityFactor = factor;
  return 0;
}

}  // namespace MovenaGL
