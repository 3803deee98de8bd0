// Recording: primitive lists and vertex-buffer references become records with their vertex
// data, bounds, transformation snapshot, state record and depth key; fencing and depth
// ordering; the device-buffer chain.
//
// Counts, indices and arrays come from scripts: every index must name a vertex, byte sizes
// are worked out in 64 bits, and an allocation the block allocator refuses refuses the add.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"

namespace MovenaGL {

namespace {

// Indexed by primitive type, so a type must be range-checked before it gets here. Line strips and
// triangle strips use their entry only when they are indexed; without indices NewListRecord works
// out their count another way.
constexpr uint32_t kIndicesPerPrimitive[6] = {1, 1, 2, 2, 3, 3};

}  // namespace

// Decides whether AttachState may share a state record. The border fields count only when the
// border is actually drawn, that is with shadingDrawOffsetBorder set and shadingNoDrawOffsetBorder
// clear; otherwise sets that differ only there are equal. Testing a's flags is enough, since
// unequal flags have already returned false.
bool S3DRenderBuffer::SameStateValues(const OptionalContextSet &a, const OptionalContextSet &b) {
  if (a.nShadingFlags != b.nShadingFlags || a.pShader != b.pShader || a.faceCulling != b.faceCulling ||
      a.depthMask != b.depthMask || a.blendOp != b.blendOp || a.pointSize != b.pointSize ||
      a.lineWidth != b.lineWidth || a.reserved != b.reserved) {
    return false;
  }
  if ((a.nShadingFlags & shadingDrawOffsetBorder) && !(a.nShadingFlags & shadingNoDrawOffsetBorder)) {
    return a.opbBorder.rgbBorder == b.opbBorder.rgbBorder && a.opbBorder.aThickness == b.opbBorder.aThickness &&
           a.opbBorder.bThickness == b.opbBorder.bThickness;
  }
  return true;
}

namespace {

// The radius is half the box diagonal, so the sphere encloses the whole box. For corners (0,0,0)
// and (2,4,4) the centre is (1,2,2) and the radius is sqrt(1+4+4) = 3.
void SetBox(S3DRenderBuffer::Primitive *record, const float lo[3], const float hi[3]) {
  float d2 = 0;
  for (int i = 0; i < 3; ++i) {
    record->boxMin[i] = lo[i];
    record->boxMax[i] = hi[i];
    record->centre[i] = (lo[i] + hi[i]) * 0.5f;
    const float d = hi[i] - record->centre[i];
    d2 += d * d;
  }
  record->radius = std::sqrt(d2);
}

}  // namespace

// Grows the sphere c, r in place to the smallest one holding both. It works on the line through
// the centres with c at 0: radius 1 and another radius 1 at distance 4 span -1 to 5, so the centre
// moves 2 and the radius becomes 3. A sphere already inside changes nothing: radius 5 with radius
// 1 at distance 2 spans -5 to 5.
void MergeSpheres(float c[3], float *r, const float c2[3], float r2) {
  const float dx = c2[0] - c[0], dy = c2[1] - c[1], dz = c2[2] - c[2];
  const float a = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Coinciding centres give no direction to move in and would divide by zero below. Written as a
  // negated test, it also catches a distance that is NaN.
  if (!(a > 0.0f)) {
    *r = std::max(*r, r2);
    return;
  }
  const float lo = std::min(-*r, a - r2);
  const float hi = std::max(*r, a + r2);
  const float move = (lo + hi) * 0.5f / a;
  c[0] += dx * move;
  c[1] += dy * move;
  c[2] += dz * move;
  *r = (hi - lo) * 0.5f;
}

// Every array and record here comes from this call, zeroed and owned by blocks_, so callers that
// give up halfway simply drop what they got. Null means refusal only: a request for zero bytes
// still gets a 16-byte block, which lets an empty list pass the callers' null checks.
void *S3DRenderBuffer::AllocateBytes(uint64_t count, uint64_t size) {
  // Dividing first keeps the product from wrapping: 2^62 elements of 16 bytes would multiply to 0
  // and pass the size limit below.
  if (size != 0 && count > UINT64_MAX / size) return nullptr;
  const uint64_t bytes = count * size;
  if (bytes > kMaxBlockBytes) return nullptr;
  void *block = blocks_.Allocate(bytes == 0 ? 16 : bytes);
  if (block != nullptr) std::memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

// Only the defaults that are not zero are set here. The rest relies on the zeroed block: a null
// array pointer means the record has no such data, which PrepareVertexData and EnsureVertexArrays
// test for.
S3DRenderBuffer::Primitive *S3DRenderBuffer::NewRecord() {
  auto *record = static_cast<Primitive *>(AllocateBytes(1, sizeof(Primitive)));
  if (record == nullptr) return nullptr;
  record->enabled = 1;
  record->densityValue = -1;
  record->densityFactor = 4.0f;
  return record;
}

// Called once the record is complete, because from here on it is part of the drawing. A failed
// push is turned into false, and the record then stays unreferenced in its block.
bool S3DRenderBuffer::AppendRecord(Primitive *record) {
  try {
    records_.push_back(record);
  } catch (...) {
    return false;
  }
  // Every record counts in the box, also one whose positions were never given.
  boundsValid_ = false;
  return true;
}

// Closes the range of records added since the last fence; the caller holds lock_. With ordering
// on, a fence at 4 and 7 records, records 4 to 6 are flagged and sorted among themselves and the
// fence moves to 7. Earlier ranges are not touched again, so drawing never moves across a fence.
void S3DRenderBuffer::FenceLocked() {
  const uint64_t count = records_.size();
  if (depthOrdering_ && fenceIndex_ < count) {
    for (uint64_t i = fenceIndex_; i < count; ++i) records_[i]->flags |= renderFenceOrder;
    if (count - fenceIndex_ >= 2) SortPrimitives(&records_[fenceIndex_], count - fenceIndex_);
  }
  // Moved even when ordering is off, so that switching it on later does not sort records that were
  // fenced before.
  fenceIndex_ = count;
  if (deviceBuffers_ != nullptr) deviceBuffers_->OnFlushBuffer(this);
}

int32_t S3DRenderBuffer::Flush() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  FenceLocked();
  return 0;
}

void S3DRenderBuffer::EnableDepthOrdering(bool enable) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  // Read only when a fence is set, so the new value applies to the whole open range, including
  // records added before this call.
  depthOrdering_ = enable;
}

// Sorts ascending by key. std::sort is not stable, so records with equal keys may lose the order
// in which they were added.
void S3DRenderBuffer::SortPrimitives(Primitive **records, uint64_t count) {
  std::sort(records, records + count,
            [](const Primitive *a, const Primitive *b) { return a->depthKey < b->depthKey; });
}

// Packs the sort order into 64 bits, most significant first: priority and hint in the top byte,
// then the program index from bit 48, a 16-bit grouping hash from bit 32, and depth in the low 32.
// The record's material, type, vertex buffer and first mesh must be set before the call.
void S3DRenderBuffer::ComputeDepthKey(Primitive *record, float depth) {
  uint32_t bits;
  std::memcpy(&bits, &depth, 4);
  // Maps the float's bits so that unsigned ascending order is descending depth: 2.0 becomes
  // 0x3FFFFFFF, 1.0 becomes 0x407FFFFF, and -1.0 stays 0xBF800000. Larger depths therefore sort
  // first.
  const uint64_t depthPart = (bits & 0x80000000u) ? bits : (bits ^ 0x7FFFFFFFu);
  // The hash comes from addresses, so it brings records of one material together, but the order
  // between different materials means nothing and can change from run to run.
  uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->material.Get()));
  if (record->type == primitiveVertexBuffer) {
    const uint32_t m = h;
    const uint32_t r = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->vertexBuffer));
    const uint32_t e = static_cast<uint32_t>(record->firstMesh);
    // Mixes material, vertex buffer and first mesh, so that records drawing the same mesh with the
    // same material get the same hash and sort next to each other.
    h = (((m ^ (m << 8)) & 0xFF00FF00u) | ((r ^ (r >> 8)) & 0x00FF00FFu)) ^ e;
  }
  const uint64_t h16 = (h & 0xFFFF) ^ (h >> 16);
  const uint64_t f = record->material != nullptr ? record->material->GetSurfaceAttribute().flagsShading : 0;
  const uint64_t hint = (f >> shadingHintShifter) & 3;
  const uint64_t p = static_cast<uint64_t>(orderPriority_);
  const uint64_t program = static_cast<uint64_t>(static_cast<uint32_t>(programIndex_));
  uint64_t top;
  uint64_t middle = 0;
  // Materials that skip the depth test or depth writes sort after the others of the same priority,
  // as 4 or 8 is added to the hint. Priority 1, hint 2 and shadingNoZBuffer give 16 + 2 + 8 = 26.
  // Unless shadingHintNoZSort is set, the middle bits stay 0 and depth alone decides within the
  // same top byte.
  if (f & (shadingNoZBuffer | shadingZBufferNoWrite)) {
    top = p * 16 + hint + ((f & shadingNoZBuffer) ? 8 : 4);
    if (f & shadingHintNoZSort) middle = (h16 << 32) | (program << 48);
  } else {
    top = (p * 16) | hint;
    // With a hint below 2 or shadingHintNoZSort, grouping by hash comes before depth. Otherwise
    // the constant 255 makes this field equal for all such records, so depth decides among those
    // with the same top byte and program.
    middle = (((f & shadingHintNoZSort) || hint < 2) ? h16 : 255) << 32;
    middle |= program << 48;
  }
  record->depthKey = depthPart | middle | ((top & 0xFF) << 56);
}

// Copies the node's shader parameters into blocks of this buffer once and caches the result on the
// node, so later records under it get the same pointer, which AttachState compares. A node without
// parameters yields null and its stored count. If the array itself is refused nothing is cached,
// and the next call tries again.
const S3DRenderBuffer::FlatUniform *S3DRenderBuffer::FlattenUniforms(TransformationNode *node, uint32_t *count) {
  if (node->flatUniforms != nullptr || node->uniforms == nullptr) {
    *count = node->flatUniformCount;
    return node->flatUniforms;
  }
  const S3DShaderParameterTable &table = *node->uniforms;
  uint32_t n = 0;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const auto *entry = table.GetAt(i);
    if (entry != nullptr && entry->value != nullptr && entry->value->count > 0) ++n;
  }
  // n is an upper bound. With no usable entries the block is still non-null, so an empty result is
  // cached too.
  auto *flat = static_cast<FlatUniform *>(AllocateBytes(n, sizeof(FlatUniform)));
  if (flat == nullptr) {
    *count = 0;
    return nullptr;
  }
  uint32_t at = 0;
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const auto *entry = table.GetAt(i);
    if (entry == nullptr || entry->value == nullptr || entry->value->count == 0) continue;
    const SSystem::SString &name = entry->name;
    // The extra element stays zero from the allocation and terminates the name.
    auto *wide = static_cast<wchar_t *>(AllocateBytes(uint64_t{name.GetLength()} + 1, sizeof(wchar_t)));
    const uint64_t bytes = entry->value->GetByteSize();
    void *data = AllocateBytes(bytes, 1);
    // A parameter whose name or data finds no memory is left out, and the others are kept. That is
    // why the count stored at the end is at and not n.
    if (wide == nullptr || data == nullptr) continue;
    // Each UTF-16 unit widened on its own, as the wide copies of strings are.
    for (uint32_t k = 0; k < name.GetLength(); ++k) wide[k] = static_cast<wchar_t>(name.GetText()[k]);
    std::memcpy(data, entry->value->data, static_cast<size_t>(bytes));
    flat[at++] = FlatUniform{wide, entry->value->kind, data, entry->value->count};
  }
  node->flatUniforms = flat;
  node->flatUniformCount = at;
  *count = at;
  return flat;
}

// Copies the node's values on first use, so records under one node share a snapshot and later
// changes to the node do not reach into it. If memory is refused the result is null,
// CommitPrimitive treats the vertices as untransformed, and the next record tries again.
S3DRenderBuffer::TransformationSnapshot *S3DRenderBuffer::SnapshotOf(TransformationNode *node) {
  if (node->snapshot == nullptr) {
    auto *snapshot = static_cast<TransformationSnapshot *>(AllocateBytes(1, sizeof(TransformationSnapshot)));
    if (snapshot != nullptr) {
      std::memcpy(snapshot->matrix, node->matrix, sizeof(snapshot->matrix));
      std::memcpy(snapshot->position, node->position, sizeof(snapshot->position));
      snapshot->colour = node->colour;
      snapshot->transparency = node->transparency;
      snapshot->contextSet = node->contextSet;
    }
    node->snapshot = snapshot;
  }
  return node->snapshot;
}

// Without a current node each record gets a state record of its own. Under a node the first record
// settles the state, and later ones take node->stateRecord without looking at contextSet_ again.
void S3DRenderBuffer::AttachState(Primitive *record) {
  TransformationNode *node = current_;
  if (node == nullptr) {
    record->snapshot = nullptr;
    auto *state = static_cast<StateRecord *>(AllocateBytes(1, sizeof(StateRecord)));
    if (state != nullptr) state->contextSet = contextSet_;
    record->state = state;
    return;
  }
  record->snapshot = SnapshotOf(node);
  if (node->stateRecord == nullptr) {
    uint32_t count = 0;
    const FlatUniform *uniforms = FlattenUniforms(node, &count);
    StateRecord *last = lastStateRecord_;
    // Uniforms are compared by address, not by content. Consecutive nodes without parameters can
    // share a state record, while two nodes holding equal parameters in separate blocks cannot.
    if (last != nullptr && SameStateValues(last->contextSet, contextSet_) && last->uniforms == uniforms &&
        last->uniformCount == count) {
      node->stateRecord = last;
    } else {
      auto *state = static_cast<StateRecord *>(AllocateBytes(1, sizeof(StateRecord)));
      if (state != nullptr) {
        state->contextSet = contextSet_;
        state->uniforms = uniforms;
        state->uniformCount = count;
        lastStateRecord_ = state;
      }
      node->stateRecord = state;
    }
  }
  record->state = node->stateRecord;
}

// Fills the record's arrays from the caller's, then computes what the auto flags ask for. A null
// argument leaves that array alone, except colours, and passing the record's own array means the
// data is already in place. The scratch arrays are members shared by all records, so lock_ must be
// held.
void S3DRenderBuffer::PrepareVertexData(Primitive *record, const float *positions, const float *normals,
                                        const float *texCoords, const uint32_t *colours) {
  const uint64_t v = record->vertexCount;
  if (positions != nullptr) {
    if (v > 0 && positions != &record->positions[0].x) std::memcpy(record->positions, positions, v * 16);
    // An empty list keeps these zeros and gets a box of no size at the origin. Otherwise the first
    // vertex replaces them, so the origin is not drawn into the box.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (uint64_t i = 0; i < v; ++i) {
      const float *p = &record->positions[i].x;
      for (int k = 0; k < 3; ++k) {
        if (i == 0 || p[k] < lo[k]) lo[k] = p[k];
        if (i == 0 || p[k] > hi[k]) hi[k] = p[k];
      }
    }
    SetBox(record, lo, hi);
    record->skinningPending = 1;
    boundsValid_ = false;
  }
  if (normals != nullptr && record->normals != nullptr && normals != &record->normals[0].x) {
    std::memcpy(record->normals, normals, v * 16);
    record->skinningPending = 1;
  }
  if (texCoords != nullptr && record->texCoords != nullptr && texCoords != record->texCoords) {
    std::memcpy(record->texCoords, texCoords, v * 8);
  }
  if (record->colours != nullptr) {
    if (colours != nullptr) {
      if (colours != record->colours) std::memcpy(record->colours, colours, v * 8);
    } else {
      // Each vertex has two colour words; the defaults are all bits set for the first and 0 for
      // the second.
      for (uint64_t i = 0; i < v; ++i) {
        record->colours[i * 2] = 0xFFFFFFFF;
        record->colours[i * 2 + 1] = 0;
      }
      record->flags &= ~static_cast<uint32_t>(renderAutoColor);
    }
  }
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
  const bool indexedList = record->type == primitiveTriangle && record->indices != nullptr;
  const uint64_t triangles = record->primitiveCount;
  // Computed normals replace any the caller supplied, as this runs after the copy above.
  if ((record->flags & renderAutoNormal) && record->normals != nullptr) {
    if (indexedList) {
      mglCalculateIndexedNormals(normalScratch_, static_cast<uint32_t>(triangles), n, record->positions, record->indices);
    } else if (record->type == primitiveTriangle) {
      mglCalculateFlatNormals(normalScratch_, static_cast<uint32_t>(triangles), n, record->positions);
    } else if (record->type == primitiveTriangleStrip) {
      mglCalculateStripNormals(normalScratch_, static_cast<uint32_t>(triangles), record->positions);
    } else {
      // Points and lines have no faces to take normals from, so their array stays as it is.
      // Leaving here skips no tangents, because the branch below computes none for these types
      // either.
      return;
    }
    // No triangles give no normals (and no scratch block to copy from).
    const uint64_t made = std::min<uint64_t>(normalScratch_.GetCount(), v);
    if (made > 0) std::memcpy(record->normals, normalScratch_.GetData(), made * 16);
  }
  if ((record->flags & renderAutoTexAxis) && texCoords != nullptr && record->tangentU != nullptr &&
      record->tangentV != nullptr) {
    if (indexedList) {
      mglCalculateIndexedTangents(tangentScratch_, static_cast<uint32_t>(triangles), n, record->positions,
                                  record->texCoords, record->indices);
    } else if (record->type == primitiveTriangleStrip && record->indices == nullptr) {
      mglCalculateStripTangents(tangentScratch_, static_cast<uint32_t>(triangles), record->positions,
                                record->texCoords);
    } else {
      return;
    }
    const uint64_t m = std::min<uint64_t>(tangentScratch_.GetCount(), v);
    if (m > 0) {
      std::memcpy(record->tangentU, tangentScratch_.GetTangentU(), m * 16);
      std::memcpy(record->tangentV, tangentScratch_.GetTangentV(), m * 16);
    }
  }
}

// A null list passes, as the vertices are then used in order. With 4 vertices the index 4 is
// refused, and with none every index is.
bool S3DRenderBuffer::IndicesInRange(const uint32_t *indices, uint64_t count, uint64_t vertexCount) {
  if (indices == nullptr) return true;
  for (uint64_t i = 0; i < count; ++i) {
    if (indices[i] >= vertexCount) return false;  // the device reads client arrays through them
  }
  return true;
}

// Sets up everything but the arrays; the type must already be checked. Vertices left over after
// the last whole primitive are not counted: 7 give 2 triangles.
S3DRenderBuffer::Primitive *S3DRenderBuffer::NewListRecord(S3DMaterial *material, uint32_t flags, int32_t type,
                                                           uint64_t indexCount, uint64_t vertexCount,
                                                           bool indexed) {
  Primitive *record = NewRecord();
  if (record == nullptr) return nullptr;
  const uint32_t perPrimitive = kIndicesPerPrimitive[type];
  record->type = type;
  record->flags = flags;
  record->material = HoldMaterial(material != nullptr ? material : GetDefaultMaterial());
  record->indexCount = record->indexCapacity = indexCount;
  record->vertexCount = vertexCount;
  if (indexed) {
    record->primitiveCount = indexCount / perPrimitive;
  } else if (type == primitiveLineStrip) {
    // The unsigned count would wrap for an empty strip, so too few vertices give 0. Here and
    // below, 5 vertices make 4 lines or 3 strip triangles.
    record->primitiveCount = vertexCount >= 1 ? vertexCount - 1 : 0;
  } else if (type == primitiveTriangleStrip) {
    record->primitiveCount = vertexCount >= 2 ? vertexCount - 2 : 0;
  } else {
    record->primitiveCount = vertexCount / perPrimitive;
  }
  return record;
}

int32_t S3DRenderBuffer::CommitAndAppend(Primitive *record, const float *positions, const float *normals,
                                         const float *texCoords, const uint32_t *colours) {
  for (int i = 0; i < 4; ++i) {
    // All four sub-ranges start out as the whole index list; they share its memory and are not
    // copies.
    record->subIndices[i] = record->indices;
    record->subIndexCounts[i] = static_cast<uint32_t>(std::min<uint64_t>(record->indexCount, UINT32_MAX));
  }
  if (!CommitPrimitive(record, positions, normals, texCoords, colours)) return 1;
  if (!AppendRecord(record)) return 3;
  // The caller fenced before adding this record, and moving the fence past it now leaves it alone
  // in its range, so no later sort can move it.
  if (record->flags & renderFenceOrder) fenceIndex_ = records_.size();
  return 0;
}

bool S3DRenderBuffer::CommitPrimitive(Primitive *record, const float *positions, const float *normals,
                                      const float *texCoords, const uint32_t *colours) {
  // The order matters: the depth sample reads the positions copied here and the snapshot
  // AttachState sets.
  PrepareVertexData(record, positions, normals, texCoords, colours);
  AttachState(record);
  // Depth from a sample of four vertices.
  const uint64_t v = record->vertexCount;
  float sample[3] = {0, 0, 0};
  if (v > 0) {
    // These stay below v for any v above 0: 10 vertices give 0, 2, 5 and 7, while a single vertex
    // is read four times.
    for (uint64_t i : {uint64_t{0}, v / 4, v / 2, 3 * v / 4}) {
      sample[0] += record->positions[i].x;
      sample[1] += record->positions[i].y;
      sample[2] += record->positions[i].z;
    }
    for (float &s : sample) s *= 0.25f;
  }
  double depth = sample[2];
  if (const TransformationSnapshot *snapshot = record->snapshot) {
    double world[3];
    for (int r = 0; r < 3; ++r) {
      world[r] = snapshot->matrix[r * 3] * sample[0] + snapshot->matrix[r * 3 + 1] * sample[1] +
                 snapshot->matrix[r * 3 + 2] * sample[2] + snapshot->position[r];
    }
    // Depth is the distance along the third row of the camera matrix. The camera position is not
    // subtracted, so the value serves for comparing records and is not a distance from the camera.
    depth = world[0] * cameraMatrix_[6] + world[1] * cameraMatrix_[7] + world[2] * cameraMatrix_[8];
  }
  ComputeDepthKey(record, static_cast<float>(depth));
  return true;
}

// Adds arrays to a list record after it was made, for instance normals it was recorded without.
// Existing arrays are kept, and one that cannot be allocated is skipped silently, so callers must
// still test the pointers.
void S3DRenderBuffer::EnsureVertexArrays(Primitive *record, uint32_t flags) {
  if (record == nullptr || record->type == primitiveVertexBuffer) return;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  const uint64_t v = record->vertexCount;
  const uint32_t saved = record->flags;
  uint32_t wanted = 0;
  if ((flags & renderAutoNormal) && record->normals == nullptr) {
    record->normals = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
    if (record->normals != nullptr) wanted |= renderAutoNormal;
  }
  if ((flags & renderAutoColor) && record->colours == nullptr) {
    record->colours = static_cast<uint32_t *>(AllocateBytes(v, 8));
    // Colours are filled here directly and not added to wanted, so they alone cause no
    // PrepareVertexData call.
    for (uint64_t i = 0; record->colours != nullptr && i < v; ++i) record->colours[i * 2] = 0xFFFFFFFF;
  }
  if ((flags & renderAutoTexAxis) && record->texCoords != nullptr && record->tangentU == nullptr) {
    record->tangentU = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
    record->tangentV = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
    if (record->tangentU != nullptr && record->tangentV != nullptr) wanted |= renderAutoTexAxis;
  }
  if (wanted == 0) return;
  // Only the computations asked for run: the record's own flags are set for the call.
  record->flags = (saved & ~(renderAutoNormal | renderAutoTexAxis | renderAutoColor)) | wanted;
  // Null positions keep the box and radius as they are. Passing the record's own texture
  // coordinates satisfies the tangent branch without a copy, and passing its own colours keeps
  // them from being reset to the defaults.
  PrepareVertexData(record, nullptr, nullptr, (wanted & renderAutoTexAxis) ? record->texCoords : nullptr,
                    record->colours);
  record->flags = saved;
}

// Copies the caller's arrays, so they may be released after the call. Returns 0 on success, 1 for
// an unknown type and 3 for an index out of range or refused memory. Type and indices are checked
// before the fence, so a call refused for them leaves the open range as it was.
int32_t S3DRenderBuffer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                 uint64_t indexCount, uint64_t vertexCount,
                                                 const float *positions, const float *normals,
                                                 const float *texCoords, const uint32_t *colours,
                                                 const uint32_t *indices) {
  if (type < primitivePoint || type > primitiveTriangleStrip) return 1;
  if (!IndicesInRange(indices, indexCount, vertexCount)) return 3;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  if (flags & renderFenceOrder) FenceLocked();
  Primitive *record = NewListRecord(material, flags, type, indexCount, vertexCount, indices != nullptr);
  if (record == nullptr) return 3;
  const uint64_t v = vertexCount;
  record->positions = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
  // After the first refusal ok skips the remaining allocations, and the unfinished record never
  // enters records_.
  bool ok = record->positions != nullptr;
  if (ok && (normals != nullptr || (flags & renderAutoNormal))) {
    ok = (record->normals = static_cast<MGLVector4 *>(AllocateBytes(v, 16))) != nullptr;
  }
  if (ok && texCoords != nullptr) ok = (record->texCoords = static_cast<float *>(AllocateBytes(v, 8))) != nullptr;
  if (ok && (colours != nullptr || (flags & renderAutoColor))) {
    ok = (record->colours = static_cast<uint32_t *>(AllocateBytes(v, 8))) != nullptr;
  }
  if (ok && (flags & renderAutoTexAxis)) {
    record->tangentU = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
    record->tangentV = static_cast<MGLVector4 *>(AllocateBytes(v, 16));
    ok = record->tangentU != nullptr && record->tangentV != nullptr;
  }
  if (ok && indices != nullptr) {
    ok = (record->indices = static_cast<uint32_t *>(AllocateBytes(indexCount, 4))) != nullptr;
    // The multiplication cannot wrap, as AllocateBytes has already accepted the same size.
    if (ok) std::memcpy(record->indices, indices, indexCount * 4);
  }
  if (!ok) return 3;
  return CommitAndAppend(record, positions, normals, texCoords, colours);
}

// Records a reference to meshes firstMesh up to but not including endMesh; a negative endMesh
// means up to the last mesh. The vertices stay in the buffer, while the instance matrices and
// colours are copied.
int32_t S3DRenderBuffer::AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                                         int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                         const float *instanceMatrices, const Color3D *instanceColours) {
  if (buffer == nullptr || firstMesh < 0) return 1;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  if (flags & renderFenceOrder) FenceLocked();
  if (endMesh < 0) endMesh = static_cast<int64_t>(buffer->GetMeshCount());
  Primitive *record = NewRecord();
  if (record == nullptr) return 3;
  record->type = primitiveVertexBuffer;
  record->flags = flags;
  // Unlike a list record, this one does not get the default material when material is null.
  record->material = HoldMaterial(material);
  record->vertexBuffer = buffer;
  record->firstMesh = static_cast<uint64_t>(firstMesh);
  record->endMesh = static_cast<uint64_t>(endMesh);
  // instanceCount is stored only along with matrices. A count without them leaves the record at 0
  // instances, and colours without them are ignored.
  if (instanceCount > 0 && instanceMatrices != nullptr) {
    record->instanceMatrices = static_cast<float *>(AllocateBytes(instanceCount, 64));
    if (record->instanceMatrices == nullptr) return 3;
    std::memcpy(record->instanceMatrices, instanceMatrices, instanceCount * 64);
    if (instanceColours != nullptr) {
      record->instanceColours = static_cast<Color3D *>(AllocateBytes(instanceCount, sizeof(Color3D)));
      if (record->instanceColours == nullptr) return 3;
      std::memcpy(record->instanceColours, instanceColours, instanceCount * sizeof(Color3D));
    }
    record->instanceCount = instanceCount;
  }
  AttachState(record);
  MeshInfo info{};
  // The sphere starts from the first mesh, since merging into the zeroed one would pull in the
  // origin. If the first mesh gives no information the sphere stays zero; a later mesh that fails
  // is merely skipped.
  if (buffer->GetMeshInfoAt(&info, firstMesh, 0, 0, 0) == 0) {
    std::memcpy(record->centre, info.vCenter, sizeof(record->centre));
    record->radius = info.fpRadius;
    for (int64_t mesh = firstMesh + 1; mesh < endMesh; ++mesh) {
      info = MeshInfo{};
      if (buffer->GetMeshInfoAt(&info, mesh, 0, 0, 0) != 0) continue;
      MergeSpheres(record->centre, &record->radius, info.vCenter, info.fpRadius);
    }
  }
  double centre[3] = {record->centre[0], record->centre[1], record->centre[2]};
  if (record->snapshot != nullptr) {
    for (int i = 0; i < 3; ++i) centre[i] += record->snapshot->position[i];
  }
  // Takes the near side of the sphere: a centre at depth 10 with radius 3 sorts as 7.
  const double depth = centre[0] * cameraMatrix_[6] + centre[1] * cameraMatrix_[7] +
                       centre[2] * cameraMatrix_[8] - record->radius;
  ComputeDepthKey(record, static_cast<float>(depth));
  if (!AppendRecord(record)) return 3;
  boundsValid_ = false;
  if (flags & renderFenceOrder) fenceIndex_ = records_.size();
  return 0;
}

// Depth keys are computed when a record is added, so a new camera affects only records added
// afterwards. Set it before recording.
void S3DRenderBuffer::SetCameraTransformation(const double matrix[9], const double position[3]) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  std::memcpy(cameraMatrix_, matrix, sizeof(cameraMatrix_));
  std::memcpy(cameraPosition_, position, sizeof(cameraPosition_));
}

// ---- device buffers ----

S3DVertexDeviceBufferInterface *S3DRenderBuffer::FindDeviceBuffer(int32_t id) {
  // The lock covers the search only. The device buffer found still belongs to the chain, so the
  // pointer must not be used after ReleaseAllDeviceResources.
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  for (S3DVertexDeviceBufferInterface *d = deviceBuffers_; d != nullptr; d = d->GetNext()) {
    if (d->GetId() == id) return d;
  }
  return nullptr;
}

S3DVertexDeviceBufferInterface *S3DRenderBuffer::FindDeviceBufferOf(const BSLClassRecord *cls) {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  for (S3DVertexDeviceBufferInterface *d = deviceBuffers_; d != nullptr; d = d->GetNext()) {
    if (d->IsKindOf(cls)) return d;
  }
  return nullptr;
}

// Takes ownership and puts the device buffer at the front, so both searches meet the latest one
// first.
void S3DRenderBuffer::AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) {
  if (device == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  // SetNext hands back a pointer that this call must delete; the old chain is linked behind device
  // before device becomes the head.
  delete device->SetNext(deviceBuffers_);
  deviceBuffers_ = device;
}

void S3DRenderBuffer::ReleaseAllDeviceResources() {
  SSystem::SCriticalSection::ScopedLock lock(&lock_);
  S3DVertexDeviceBufferInterface *head = deviceBuffers_;
  // The chain is emptied before the delete, so code that looks at deviceBuffers_ during
  // destruction finds none and not a half-destroyed one.
  deviceBuffers_ = nullptr;
  delete head;
}

}  // namespace MovenaGL
