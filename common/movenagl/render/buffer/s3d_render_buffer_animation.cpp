// Skeletal skinning and morph-target blending of recorded primitive lists, applied on the CPU
// when a record is replayed. Weight maps, joint maps, bone matrices and morph targets come
// from scripts and models: joint indices naming no bone are skipped, and skinning waits until
// bone matrices have been set.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

namespace {

// Weights of 0.999999 and up count as full, so a value that rounding left just under 1 still
// passes in SetBoneWeightMap.
constexpr float kFullWeight = 0.999999f;

// Scales all four components, w included: factors that add up to 1 over sources with w = 1 give w
// = 1 again.
void Accumulate(MGLVector4 &out, const MGLVector4 &source, float factor) {
  out.x += factor * source.x;
  out.y += factor * source.y;
  out.z += factor * source.z;
  out.w += factor * source.w;
}

}  // namespace

// The division tests a * b before multiplying, because an unsigned product wraps silently. With b
// = 2^31 the largest accepted a is 2^33 - 1, and a = 2^33 would wrap to 0, so it returns null. The
// test on b keeps the division from dividing by zero. The element size goes on to AllocateBytes
// separately.
void *S3DRenderBuffer::AllocateArray(uint64_t a, uint64_t b, uint64_t size) {
  if (b != 0 && a > UINT64_MAX / b) return nullptr;
  return AllocateBytes(a * b, size);
}

// ---- bones ----

int32_t S3DRenderBuffer::SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer || maps == nullptr || count == 0) return 1;
  const uint64_t v = r->vertexCount;
  // The first call fixes the number of maps, and later calls must pass the same count. After
  // SetBoneJointMap the table already exists, so this method only fills its rows. A new table
  // reaches the record only once every row is allocated, so a failed allocation leaves the record
  // without half a table.
  if (r->weightMaps == nullptr) {
    auto **table = static_cast<float **>(AllocateArray(count, 1, sizeof(float *)));
    if (table == nullptr) return 3;
    for (uint64_t i = 0; i < count; ++i) {
      if ((table[i] = static_cast<float *>(AllocateArray(v, 1, sizeof(float)))) == nullptr) return 3;
    }
    r->weightMaps = table;
    r->weightMapCount = count;
    r->skinningPending = 1;
    // Without a bone count from elsewhere, each weight map stands for one bone: map i drives bone
    // i. Matrices are cleared here, so skinning waits for SetBoneMatrix.
    if (r->boneCount == 0) {
      r->boneCount = count;
      r->jointMaps = nullptr;
      r->boneMatrices = nullptr;
      r->boneTranslations = nullptr;
    }
  } else if (count != r->weightMapCount) {
    return 1;
  }
  for (uint64_t i = 0; i < count; ++i) {
    // A null entry keeps the weights that map already has, which lets a caller update one map out
    // of several.
    if (maps[i] != nullptr) std::memcpy(r->weightMaps[i], maps[i], v * sizeof(float));
  }
  // Counts the maps from the front that are full at every vertex and stops at the first that is
  // not: full, full, partial, full gives 2. It reads the stored weights, not the arguments,
  // because null entries kept their old values.
  r->leadingFullMaps = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const float *map = r->weightMaps[i];
    if (!std::all_of(map, map + v, [](float w) { return w >= kFullWeight; })) break;
    ++r->leadingFullMaps;
  }
  r->skinningPending = 1;
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnSetBoneWeightMap(this, mesh, count, maps);
  return 0;
}

// Gives each weight map a bone index per vertex, so a few maps can address many bones. It works
// once per record. The fresh weight table replaces an earlier one, so the weights have to be set
// through SetBoneWeightMap afterwards, with the same count of maps.
int32_t S3DRenderBuffer::SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count,
                                         const uint32_t *const *joints) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer || r->jointMaps != nullptr || joints == nullptr ||
      count == 0) {
    return 1;
  }
  const uint64_t v = r->vertexCount;
  auto **weights = static_cast<float **>(AllocateArray(count, 1, sizeof(float *)));
  auto **jointTable = static_cast<uint32_t **>(AllocateArray(count, 1, sizeof(uint32_t *)));
  if (weights == nullptr || jointTable == nullptr) return 3;
  for (uint64_t i = 0; i < count; ++i) {
    weights[i] = static_cast<float *>(AllocateArray(v, 1, sizeof(float)));
    jointTable[i] = static_cast<uint32_t *>(AllocateArray(v, 1, sizeof(uint32_t)));
    if (weights[i] == nullptr || jointTable[i] == nullptr) return 3;
    if (joints[i] != nullptr) std::memcpy(jointTable[i], joints[i], v * sizeof(uint32_t));
  }
  // SkinVertices checks joints against boneCount alone, so the matrix array must hold exactly that
  // many. If 20 matrices stayed while the count became 60, joint 45 would pass the check and read
  // past the array. Dropping them makes skinning wait for a new SetBoneMatrix.
  if (r->boneCount == 0 || r->boneCount != boneCount) {
    r->boneMatrices = nullptr;
    r->boneTranslations = nullptr;
  }
  // The record changes only from here on, after every allocation has succeeded.
  r->weightMaps = weights;
  r->jointMaps = jointTable;
  r->weightMapCount = count;
  r->boneCount = boneCount;
  r->leadingFullMaps = 0;
  r->skinningPending = 1;
  return 0;
}

// Needs the bone count first, from a weight map or joint map, and count has to equal it exactly; a
// partial update of the bones is refused.
int32_t S3DRenderBuffer::SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices,
                                       const float *translations) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->boneCount == 0 || count != r->boneCount || matrices == nullptr) return 1;
  // The array is allocated once and reused by later calls, since the bone count it was sized for
  // is tested above.
  if (r->boneMatrices == nullptr) {
    r->boneMatrices = static_cast<MGLMatrix3x4 *>(AllocateArray(count, 1, sizeof(MGLMatrix3x4)));
    if (r->boneMatrices == nullptr) return 3;
  }
  std::memcpy(r->boneMatrices, matrices, count * sizeof(MGLMatrix3x4));
  if (translations != nullptr) {
    if (r->boneTranslations == nullptr) {
      r->boneTranslations = static_cast<float *>(AllocateArray(count, 3, sizeof(float)));
      if (r->boneTranslations == nullptr) return 3;
    }
    std::memcpy(r->boneTranslations, translations, count * 3 * sizeof(float));
  } else {
    // Passing no translations removes earlier ones, and SkinVertices then uses a zero offset for
    // each bone.
    r->boneTranslations = nullptr;
  }
  r->skinningPending = 1;
  return 0;
}

// Returns the full bone count even when capacity is smaller, so a call with capacity 0 tells how
// much room is needed. Values not set yet come back as zeros.
uint64_t S3DRenderBuffer::GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const Primitive *r = MeshAt(mesh);
  if (r == nullptr) return 0;
  const uint64_t n = std::min(capacity, r->boneCount);
  if (n > 0 && matrices != nullptr) {
    if (r->boneMatrices != nullptr) {
      std::memcpy(matrices, r->boneMatrices, n * sizeof(MGLMatrix3x4));
    } else {
      std::memset(matrices, 0, n * sizeof(MGLMatrix3x4));
    }
  }
  if (n > 0 && translations != nullptr) {
    if (r->boneTranslations != nullptr) {
      std::memcpy(translations, r->boneTranslations, n * 3 * sizeof(float));
    } else {
      std::memset(translations, 0, n * 3 * sizeof(float));
    }
  }
  return r->boneCount;
}

// Adds into outP and outN without clearing them, so the caller must zero them first. Sources and
// maps are indexed from first, outputs from 0: with first = 100, j = 5 reads vertex 105 and writes
// element 5. The bone matrices and weight maps must exist.
void S3DRenderBuffer::SkinVertices(const Primitive &record, const MGLVector4 *sourceP, const MGLVector4 *sourceN,
                                   uint64_t first, uint64_t n, MGLVector4 *outP, MGLVector4 *outN) {
  const Primitive *r = &record;
  if (sourceN == nullptr) outN = nullptr;
  const float zero[3] = {0, 0, 0};
  if (r->jointMaps != nullptr) {
    for (uint64_t i = 0; i < r->weightMapCount; ++i) {
      const float *map = r->weightMaps[i];
      const uint32_t *joint = r->jointMaps[i];
      for (uint64_t j = 0; j < n; ++j) {
        const uint64_t k = first + j;
        const float w = map[k];
        // A joint outside the bone range would index past the matrices, so it is skipped. Its
        // weight is not shared among the others: with weights 0.6 and 0.4 and a bad joint on the
        // second, only the 0.6 part is added.
        if (w == 0.0f || joint[k] >= r->boneCount) continue;
        const MGLMatrix3x4 &m = r->boneMatrices[joint[k]];
        // Widening the joint before the multiplication keeps the product from wrapping at 32 bits.
        const float *t = r->boneTranslations ? r->boneTranslations + uint64_t{joint[k]} * 3 : zero;
        const MGLVector4 &p = sourceP[k];
        // Only x, y and z are added to, and the source w is not read, so the translation counts in
        // full. With weight 0.25, an identity matrix, p.x = 2 and t[0] = 4, x grows by 0.25 * (2 +
        // 4) = 1.5.
        for (int row = 0; row < 3; ++row) {
          (&outP[j].x)[row] += w * (m.m[row][0] * p.x + m.m[row][1] * p.y + m.m[row][2] * p.z + t[row]);
        }
        if (outN != nullptr) {
          const MGLVector4 &q = sourceN[k];
          // Normals are directions, so they get the matrix but no translation. They are not
          // brought back to unit length here.
          for (int row = 0; row < 3; ++row) {
            (&outN[j].x)[row] += w * (m.m[row][0] * q.x + m.m[row][1] * q.y + m.m[row][2] * q.z);
          }
        }
      }
    }
  } else {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));
    // Here map i belongs to bone i. Taking the smaller count keeps both the matrix array and the
    // map table within bounds when the two differ.
    for (uint64_t i = 0; i < std::min(r->boneCount, r->weightMapCount); ++i) {
      const float *t = r->boneTranslations ? r->boneTranslations + i * 3 : zero;
      mglAccumulateWeightedTransform(r->boneMatrices[i], outP, sourceP + first, r->weightMaps[i] + first, count, t);
      if (outN != nullptr) {
        mglAccumulateWeightedTransform(r->boneMatrices[i], outN, sourceN + first, r->weightMaps[i] + first, count,
                                       zero);
      }
    }
  }
}

// Skins into arrays of the record's own and does nothing while no input has changed. On each early
// return for missing data or memory, skinningPending stays set, which tells PrepareAnimatedArrays
// not to use the skinned arrays and lets a later draw try again.
void S3DRenderBuffer::ApplyBones(Primitive *r) {
  if (!r->skinningPending || r->boneCount == 0 || r->boneMatrices == nullptr || r->weightMaps == nullptr) return;
  const uint64_t v = r->vertexCount;
  if (r->skinPositions == nullptr) {
    r->skinPositions = static_cast<MGLVector4 *>(AllocateArray(v, 1, 16));
    if (r->skinPositions == nullptr) return;
  }
  if (r->normals != nullptr && r->skinNormals == nullptr) {
    r->skinNormals = static_cast<MGLVector4 *>(AllocateArray(v, 1, 16));
    if (r->skinNormals == nullptr) return;
  }
  // Skinning starts from the morphed arrays when there are any, so ApplyMorphing has to run before
  // this method.
  const bool morphed = r->targetCount > 0 && r->appliedCount > 0 && r->morphPositions != nullptr;
  const MGLVector4 *sourceP = morphed ? r->morphPositions : r->positions;
  const MGLVector4 *sourceN = morphed && r->morphNormals ? r->morphNormals : r->normals;
  // SkinVertices only adds, so leftovers of the previous pose must be cleared first.
  std::memset(r->skinPositions, 0, v * 16);
  if (r->skinNormals != nullptr) std::memset(r->skinNormals, 0, v * 16);
  SkinVertices(*r, sourceP, sourceN, 0, v, r->skinPositions, r->skinNormals);
  r->skinningPending = 0;
}

// ---- morphing ----

int32_t S3DRenderBuffer::AllocateMorphing(int64_t mesh, uint64_t targets) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || r->type == primitiveVertexBuffer) return 1;
  if (r->targetCount > 0) return targets > r->targetCount ? 1 : 0;
  if (targets == 0) return 0;
  // Keeps targets + 1 below from wrapping and every target index within int64_t, the type
  // appliedTargets stores.
  if (targets > UINT64_MAX / 2 - 1) return 3;
  const uint64_t v = r->vertexCount;
  // Allocations go into a copy that is written back only when all have succeeded, so a failure
  // leaves the record as it was.
  Primitive fresh = *r;
  fresh.targetPositions = static_cast<MGLVector4 *>(AllocateArray(targets, v, 16));
  bool ok = fresh.targetPositions != nullptr;
  // Optional attributes get target arrays only if the record has them itself; the blend later
  // tests these pointers to know what to mix.
  if (ok && r->normals) ok = (fresh.targetNormals = static_cast<MGLVector4 *>(AllocateArray(targets, v, 16)));
  if (ok && r->texCoords) ok = (fresh.targetTexCoords = static_cast<float *>(AllocateArray(targets, v, 8)));
  if (ok && r->colours) ok = (fresh.targetColours = static_cast<uint32_t *>(AllocateArray(targets, v, 8)));
  if (ok && (r->flags & renderAutoTexAxis)) {
    fresh.targetTangentU = static_cast<MGLVector4 *>(AllocateArray(targets, v, 16));
    fresh.targetTangentV = static_cast<MGLVector4 *>(AllocateArray(targets, v, 16));
    ok = fresh.targetTangentU && fresh.targetTangentV;
  }
  if (ok) ok = (fresh.targetFlags = static_cast<uint8_t *>(AllocateArray(targets, 1, 1)));
  if (ok) ok = (fresh.targetWeights = static_cast<float *>(AllocateArray(targets, v, 4)));
  // One entry more than there are targets, for the unmorphed base mesh, which is listed as target
  // -1.
  if (ok) ok = (fresh.appliedTargets = static_cast<int64_t *>(AllocateArray(targets + 1, 1, 8)));
  if (ok) ok = (fresh.appliedWeights = static_cast<float *>(AllocateArray(targets + 1, 1, 4)));
  if (!ok) return 3;
  fresh.targetCount = targets;
  // With no applied entries, ApplyMorphing returns at once and the record draws unmorphed until an
  // application is stored.
  fresh.appliedCount = 0;
  fresh.morphChanged = 0;
  *r = fresh;
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnAllocateMorphing(this, mesh, targets);
  return 0;
}

// Stores the shape of one target and widens the record's bounds to hold it. An attribute passed as
// null is taken from the record itself, so a target may change positions only and keep the rest.
int32_t S3DRenderBuffer::SetMorphingTargetMesh(int64_t mesh, uint64_t t, uint64_t count, const float *positions,
                                               const float *normals, const float *texCoords,
                                               const uint32_t *colours) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || t >= r->targetCount) return 1;
  const uint64_t v = r->vertexCount;
  // Surplus input is ignored. With fewer vertices than the record has, the rest of the target
  // keeps its earlier contents.
  const uint64_t n = std::min(v, count);
  const auto *P = positions ? reinterpret_cast<const MGLVector4 *>(positions) : r->positions;
  const auto *N = normals ? reinterpret_cast<const MGLVector4 *>(normals) : r->normals;
  const float *T = texCoords ? texCoords : r->texCoords;
  const uint32_t *C = colours ? colours : r->colours;
  // Targets lie one after another, v vertices each: target 2 of a 100-vertex record starts at
  // element 200.
  MGLVector4 *tp = r->targetPositions + t * v;
  std::memcpy(tp, P, n * 16);
  if (n > 0) {
    float lo[3] = {tp[0].x, tp[0].y, tp[0].z}, hi[3] = {tp[0].x, tp[0].y, tp[0].z};
    for (uint64_t i = 1; i < n; ++i) {
      const float *p = &tp[i].x;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    // The target's sphere is centred on its box, with half the diagonal as radius. A box of 3 by 4
    // by 0 gives d2 = 25 and radius 2.5. The record's box only grows here, so replacing a target
    // with a smaller one does not shrink it.
    float centre[3], d2 = 0;
    for (int k = 0; k < 3; ++k) {
      r->boxMin[k] = std::min(r->boxMin[k], lo[k]);
      r->boxMax[k] = std::max(r->boxMax[k], hi[k]);
      centre[k] = (lo[k] + hi[k]) * 0.5f;
      d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    const float radius = std::sqrt(d2) * 0.5f;
    // Coincident centres take the target's centre and the larger radius.
    const float dx = centre[0] - r->centre[0], dy = centre[1] - r->centre[1], dz = centre[2] - r->centre[2];
    if (dx * dx + dy * dy + dz * dz > 0.0f) {
      MergeSpheres(r->centre, &r->radius, centre, radius);
    } else {
      std::memcpy(r->centre, centre, sizeof(centre));
      r->radius = std::max(r->radius, radius);
    }
    boundsValid_ = false;
  }
  if (r->targetNormals != nullptr && N != nullptr) std::memcpy(r->targetNormals + t * v, N, n * 16);
  if (r->targetTexCoords != nullptr) {
    float *out = r->targetTexCoords + t * v * 2;
    if (T != nullptr) {
      std::memcpy(out, T, n * 8);
    } else {
      std::memset(out, 0, n * 8);
    }
  }
  if (r->targetColours != nullptr) {
    uint32_t *out = r->targetColours + t * v * 2;
    for (uint64_t i = 0; i < n; ++i) {
      out[i * 2] = C ? C[i * 2] : 0xFFFFFFFF;
      out[i * 2 + 1] = C ? C[i * 2 + 1] : 0;
    }
  }
  // Tangents depend on positions and texture coordinates, so they are worked out after both are
  // stored. Only indexed triangles and unindexed strips are handled; other layouts leave the
  // target's tangents untouched.
  if ((r->flags & renderAutoTexAxis) && r->targetTangentU != nullptr && r->targetTexCoords != nullptr) {
    const auto vn = static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
    const float *uv = r->targetTexCoords + t * v * 2;
    bool made = true;
    if (r->type == primitiveTriangle && r->indices != nullptr) {
      mglCalculateIndexedTangents(tangentScratch_, static_cast<uint32_t>(r->primitiveCount), vn, tp, uv, r->indices);
    } else if (r->type == primitiveTriangleStrip && r->indices == nullptr) {
      mglCalculateStripTangents(tangentScratch_, static_cast<uint32_t>(r->primitiveCount), tp, uv);
    } else {
      made = false;
    }
    if (made) {
      // Limits the copy to what the scratch object holds and to this target's slot, so it cannot
      // run into the next target.
      const uint64_t m = std::min<uint64_t>(tangentScratch_.GetCount(), v);
      std::memcpy(r->targetTangentU + t * v, tangentScratch_.GetTangentU(), m * 16);
      std::memcpy(r->targetTangentV + t * v, tangentScratch_.GetTangentV(), m * 16);
    }
  }
  // Storing a mesh resets the weights of its vertices to 1, so per-vertex weights have to be set
  // after the mesh.
  float *weights = r->targetWeights + t * v;
  for (uint64_t i = 0; i < n; ++i) weights[i] = 1.0f;
  r->skinningPending = 1;
  if (deviceBuffers_ != nullptr) {
    deviceBuffers_->OnSetMorphingTargetMesh(this, mesh, t, n, positions, normals, texCoords, colours);
  }
  return 0;
}

int32_t S3DRenderBuffer::SetMorphingTargetWeight(int64_t mesh, uint64_t t, uint64_t count, const float *weights) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  Primitive *r = MeshAt(mesh);
  if (r == nullptr || t >= r->targetCount) return 1;
  if (r->targetWeights == nullptr) return 0;
  // Null weights make n zero: the stored map stays as it is and the target's flag is cleared.
  const uint64_t n = weights ? std::min(r->vertexCount, count) : 0;
  float *map = r->targetWeights + t * r->vertexCount;
  bool full = false;
  for (uint64_t i = 0; i < n; ++i) {
    map[i] = weights[i];
    full |= std::fabs(weights[i] - 1.0f) <= 1e-8f;
  }
  r->targetFlags[t] = full ? 1 : 0;
  return 0;
}

int32_t S3DRenderBuffer::SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                                uint64_t k) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  return StoreMorphApplication(MeshAt(mesh), targets, weights, k);
}

// For as long as the scope lives, the record carries the morph application of the interface being
// drawn. Nothing happens when that interface is the buffer itself; the casts go through the same
// base so that both pointers name the same subobject.
S3DRenderBuffer::DrawnMorphScope::DrawnMorphScope(S3DRenderBuffer *buffer, S3DVertexVariantBuffer *drawn,
                                                  int64_t mesh) {
  if (buffer == nullptr || drawn == nullptr ||
      drawn == static_cast<S3DVertexVariantBuffer *>(static_cast<S3DVertexBufferInterface *>(buffer))) {
    return;
  }
  // The lock is held until the destructor, which unlocks whenever buffer_ is set. The early
  // returns below therefore keep it held as well.
  buffer->lock_.Lock();
  buffer_ = buffer;
  Primitive *r = buffer->MeshAt(mesh);
  if (r == nullptr || r->targetCount == 0 || r->appliedTargets == nullptr) return;
  std::vector<int64_t> targets;
  std::vector<float> weights;
  // Entry numbers run up to and including targetCount because the base mesh may take one entry.
  // The first failing call marks the end of the list.
  for (uint64_t e = 0; e <= r->targetCount; ++e) {
    int64_t target = 0;
    float weight = 0;
    if (drawn->GetMorphingApplication(mesh, &target, &weight, e) != 0) break;
    targets.push_back(target);
    weights.push_back(weight);
  }
  targets_.assign(r->appliedTargets, r->appliedTargets + r->appliedCount);
  weights_.assign(r->appliedWeights, r->appliedWeights + r->appliedCount);
  // Leaving record_ unset here means the destructor restores nothing and the blended arrays
  // already made stay valid.
  if (targets == targets_ && weights == weights_) return;  // the record's own application
  perVertex_ = r->perVertexMorphing;
  // Restored at the end whatever was stored of it.
  record_ = r;
  // An empty list is accepted and stands for the base mesh alone.
  buffer->StoreMorphApplication(r, targets.data(), weights.data(), targets.size());
}

S3DRenderBuffer::DrawnMorphScope::~DrawnMorphScope() {
  if (buffer_ == nullptr) return;
  if (record_ != nullptr) {
    // The saved lists were copied from these same arrays, so they fit without a new allocation.
    std::copy(targets_.begin(), targets_.end(), record_->appliedTargets);
    std::copy(weights_.begin(), weights_.end(), record_->appliedWeights);
    record_->appliedCount = targets_.size();
    record_->perVertexMorphing = perVertex_;
    // The arrays last made are the drawn interface's: the record's are made again when drawn.
    record_->morphChanged = 1;
  }
  // Unlocking comes last, so no other holder of the lock sees the borrowed application.
  buffer_->lock_.Unlock();
}

// Does not lock, so that SetMorphingApplication and DrawnMorphScope can call it while holding the
// lock. A negative target means the base mesh. Unless a flagged target asks for per-vertex
// blending, the base entry is adjusted or added so that the weights total 1.
int32_t S3DRenderBuffer::StoreMorphApplication(Primitive *r, const int64_t *targets, const float *weights, uint64_t k) {
  if (r == nullptr || r->targetCount == 0 || k > r->targetCount + 1 || (k > 0 && (!targets || !weights))) return 1;
  const uint64_t oldCount = r->appliedCount;
  bool changed = false;
  float sum = 0;
  int64_t base = -1;
  bool flagged = false;
  for (uint64_t i = 0; i < k; ++i) {
    const int64_t g = targets[i];
    if (g >= 0 && static_cast<uint64_t>(g) >= r->targetCount) return 1;
    // Compared before being overwritten, so sending an unchanged list need not force a new blend.
    // Entries at or past oldCount hold no current value and count as changed.
    if (i >= oldCount || r->appliedTargets[i] != g || r->appliedWeights[i] != weights[i]) changed = true;
    r->appliedTargets[i] = g;
    r->appliedWeights[i] = weights[i];
    sum += weights[i];
    if (g < 0) {
      base = static_cast<int64_t>(i);
    } else if (r->targetFlags[g]) {
      flagged = true;
    }
  }
  uint64_t count = k;
  if (k == 0) {
    // No entries means the base mesh at full weight. Testing oldCount first avoids comparing entry
    // 0 when it is not in use.
    changed |= oldCount != 1 || r->appliedTargets[0] != -1 || r->appliedWeights[0] != 1.0f;
    r->appliedTargets[0] = -1;
    r->appliedWeights[0] = 1.0f;
    count = 1;
    r->perVertexMorphing = 0;
  } else if (!flagged) {
    if (base >= 0) {
      // sum already includes the base entry's own weight, so adding the remainder brings the total
      // to 1. Base 0.2 with a target at 0.5 gives sum 0.7, and the base becomes 0.5.
      r->appliedWeights[base] += 1.0f - sum;
    } else if (k <= r->targetCount) {
      // Without a base entry one is appended for the remainder: targets at 0.3 and 0.5 give a base
      // of 0.2. The test on k guarantees a free slot, as the arrays hold targetCount + 1 entries.
      changed |= count >= oldCount || r->appliedTargets[count] != -1 || r->appliedWeights[count] != 1.0f - sum;
      r->appliedTargets[count] = -1;
      r->appliedWeights[count] = 1.0f - sum;
      ++count;
    }
    r->perVertexMorphing = 0;
  } else {
    // No base entry is added in this mode, because the base share differs per vertex and
    // ApplyMorphing derives it from the summed weights.
    r->perVertexMorphing = 1;
  }
  r->appliedCount = count;
  if (count != oldCount || changed) r->morphChanged = 1;
  return 0;
}

// Lists the stored entries, including a base entry that StoreMorphApplication added, with target
// -1. The return value 1 past the last entry lets a caller loop until it fails.
int32_t S3DRenderBuffer::GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) {
  const Primitive *r = MeshAt(mesh);
  if (r == nullptr || entry >= r->appliedCount) return 1;
  if (target != nullptr) *target = r->appliedTargets[entry];
  if (weight != nullptr) *weight = r->appliedWeights[entry];
  return 0;
}

void S3DRenderBuffer::ApplyMorphing(Primitive *r) {
  if (!r->morphChanged || r->targetCount == 0 || r->appliedCount == 0) return;
  const uint64_t v = r->vertexCount;
  // morphPositions also marks that the whole set is allocated. If one array fails it is set back
  // to null, so the next call starts over and the draw falls back to the recorded arrays.
  if (r->morphPositions == nullptr) {
    r->morphPositions = static_cast<MGLVector4 *>(AllocateArray(v, 1, 16));
    if (r->normals) r->morphNormals = static_cast<MGLVector4 *>(AllocateArray(v, 1, 16));
    if (r->texCoords) r->morphTexCoords = static_cast<float *>(AllocateArray(v, 1, 8));
    if (r->colours) r->morphColours = static_cast<uint32_t *>(AllocateArray(v, 1, 8));
    if (r->morphPositions == nullptr || (r->normals && !r->morphNormals) || (r->texCoords && !r->morphTexCoords) ||
        (r->colours && !r->morphColours)) {
      r->morphPositions = nullptr;
      return;
    }
  }
  // Every source is added on top, so the outputs have to start at zero.
  std::memset(r->morphPositions, 0, v * 16);
  if (r->morphNormals) std::memset(r->morphNormals, 0, v * 16);
  if (r->morphTexCoords) std::memset(r->morphTexCoords, 0, v * 8);
  if (r->morphColours) std::memset(r->morphColours, 0, v * 8);
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
  auto *outColours = reinterpret_cast<MGLColorPair *>(r->morphColours);
  colourSources_.resize(n);
  colourFactors_.resize(n);
  // Adds factor(v) x source arrays; colours through the saturating pair blend.
  auto addSource = [&](const MGLVector4 *p, const MGLVector4 *nrm, const float *uv, const uint32_t *col,
                       auto factorOf) {
    for (uint64_t i = 0; i < v; ++i) {
      const float f = factorOf(i);
      if (f == 0.0f) continue;
      Accumulate(r->morphPositions[i], p[i], f);
      if (r->morphNormals && nrm) Accumulate(r->morphNormals[i], nrm[i], f);
      if (r->morphTexCoords && uv) {
        r->morphTexCoords[i * 2] += f * uv[i * 2];
        r->morphTexCoords[i * 2 + 1] += f * uv[i * 2 + 1];
      }
    }
    // Colours take a separate pass, as the library call wants lists of source pointers and factors
    // instead of one vertex at a time.
    if (outColours != nullptr && col != nullptr) {
      const auto *pairs = reinterpret_cast<const MGLColorPair *>(col);
      for (uint32_t i = 0; i < n; ++i) {
        colourSources_[i] = &pairs[i];
        colourFactors_[i] = factorOf(i);
      }
      mglAddWeightedVertexColors(outColours, colourSources_.data(), colourFactors_.data(), n, 1.0f);
    }
  };
  // Passes the four arrays of target g to use, with null for attributes it lacks. Texture
  // coordinates and colours have two values per vertex, hence off * 2.
  auto target = [&](int64_t g, auto &&use) {
    const uint64_t off = static_cast<uint64_t>(g) * v;
    use(r->targetPositions + off, r->targetNormals ? r->targetNormals + off : nullptr,
        r->targetTexCoords ? r->targetTexCoords + off * 2 : nullptr,
        r->targetColours ? r->targetColours + off * 2 : nullptr);
  };
  if (r->perVertexMorphing) {
    if (r->weightSums == nullptr) r->weightSums = static_cast<float *>(AllocateArray(v, 1, 4));
    if (r->weightSums == nullptr) return;
    float *S = r->weightSums;
    std::memset(S, 0, v * 4);
    for (uint64_t e = 0; e < r->appliedCount; ++e) {
      const int64_t g = r->appliedTargets[e];
      if (g < 0) continue;
      const float w = r->appliedWeights[e];
      const float *map = r->targetWeights + static_cast<uint64_t>(g) * v;
      // S collects the target share at each vertex. Weights 0.5 and 0.25 with map values 1 and 0.4
      // give 0.5 + 0.1 = 0.6, which leaves 0.4 for the base mesh.
      for (uint64_t i = 0; i < v; ++i) S[i] += w * map[i];
    }
    // Base colours are left out here because the complement call below derives their share from S
    // itself.
    addSource(r->positions, r->normals, r->texCoords, nullptr,
              [S](uint64_t i) { return S[i] != 1.0f ? 1.0f - S[i] : 0.0f; });
    if (outColours != nullptr) {
      const auto *pairs = reinterpret_cast<const MGLColorPair *>(r->colours);
      for (uint32_t i = 0; i < n; ++i) colourSources_[i] = &pairs[i];
      mglAddComplementVertexColors(outColours, colourSources_.data(), S, n);
    }
    for (uint64_t e = 0; e < r->appliedCount; ++e) {
      const int64_t g = r->appliedTargets[e];
      if (g < 0) continue;
      const float w = r->appliedWeights[e];
      const float *map = r->targetWeights + static_cast<uint64_t>(g) * v;
      target(g, [&](const MGLVector4 *p, const MGLVector4 *nrm, const float *uv, const uint32_t *col) {
        addSource(p, nrm, uv, col, [map, w](uint64_t i) { return map[i] * w; });
      });
    }
  } else {
    // The base factor is recomputed from the target weights, so the weight stored with the base
    // entry is not used here.
    float s = 0;
    for (uint64_t e = 0; e < r->appliedCount; ++e) {
      if (r->appliedTargets[e] >= 0) s += r->appliedWeights[e];
    }
    for (uint64_t e = 0; e < r->appliedCount; ++e) {
      const int64_t g = r->appliedTargets[e];
      const float factor = g < 0 ? 1.0f - s : r->appliedWeights[e];
      // A source with practically no share is skipped whole, which saves a pass over all vertices.
      if (std::fabs(factor) < 1e-8f) continue;
      auto constant = [factor](uint64_t) { return factor; };
      if (g < 0) {
        addSource(r->positions, r->normals, r->texCoords, r->colours, constant);
      } else {
        target(g, [&](const MGLVector4 *p, const MGLVector4 *nrm, const float *uv, const uint32_t *col) {
          addSource(p, nrm, uv, col, constant);
        });
      }
    }
  }
  r->morphChanged = 0;
  // The morphed arrays feed the skinning, so a new blend makes the skinned result stale for any
  // record with bones.
  r->skinningPending = r->boneCount > 0 ? 1 : 0;
}

// Chooses the arrays to draw: recorded ones first, then morphed, then skinned, each stage
// replacing only what it produced. Morphing must precede skinning because ApplyBones reads its
// result. The returned pointers refer to the record's own arrays, not to copies.
void S3DRenderBuffer::PrepareAnimatedArrays(Primitive *r, const MGLVector4 **positions, const MGLVector4 **normals,
                                            const float **texCoords, const uint32_t **colours) {
  *positions = r->positions;
  *normals = r->normals;
  *texCoords = r->texCoords;
  *colours = r->colours;
  if (r->targetCount > 0 && r->appliedCount > 0) {
    ApplyMorphing(r);
    if (r->morphPositions != nullptr) {
      *positions = r->morphPositions;
      if (r->morphNormals) *normals = r->morphNormals;
      if (r->morphTexCoords) *texCoords = r->morphTexCoords;
      if (r->morphColours) *colours = r->morphColours;
    }
  }
  if (r->boneCount > 0 && r->boneMatrices != nullptr) {
    ApplyBones(r);
    // A flag still set means skinning did not finish, for instance for lack of memory, and the
    // arrays may hold an old pose; the unskinned ones are drawn instead.
    if (r->skinPositions != nullptr && !r->skinningPending) {
      *positions = r->skinPositions;
      if (r->skinNormals) *normals = r->skinNormals;
    }
  }
  // Remembers the chosen arrays in the record. They may be the recorded originals, so writing
  // through these pointers could change the source data.
  r->currentPositions = const_cast<MGLVector4 *>(*positions);
  r->currentNormals = const_cast<MGLVector4 *>(*normals);
  r->currentTexCoords = const_cast<float *>(*texCoords);
  r->currentColours = const_cast<uint32_t *>(*colours);
}

}  // namespace MovenaGL
