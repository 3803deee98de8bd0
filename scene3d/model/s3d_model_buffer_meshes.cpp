// The mesh operations of the model buffer: each keeps its copy of the mesh, then passes the
// call on to the render buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

namespace {

// Keeps every accepted mesh as a MeshRecord, with positions and normals in two pools shared by the
// records and the other arrays in the record itself. The Add methods store the record first, so
// that OrientRecord can work on the copied indices when flag 0x800 is set, and take it away again
// when the S3DVertexBuffer call fails. The Update methods change the record only when the counts
// match it, yet pass the call on in either case. RebuildRenderBuffer goes the other way and fills
// an emptied render buffer from the records. A mesh number is a position in meshRecords and must
// mean the same mesh in the render buffer.
constexpr uint32_t kOrientFlag = 0x800;

// The vector index of a pointer into a pool of 4-float vectors, or -1 when it points elsewhere
// (or between two vectors).
int64_t PoolIndexOf(const std::vector<float> &pool, const float *pointer) {
  if (pointer == nullptr || pool.empty()) return -1;
  const auto start = reinterpret_cast<uintptr_t>(pool.data());
  const auto at = reinterpret_cast<uintptr_t>(pointer);
  // Addresses are compared as integers because ordering pointers to unrelated arrays has no
  // defined result.
  if (at < start) return -1;
  // A vector takes 16 bytes, so a distance of 32 gives index 2, while 40 leaves a remainder of 8
  // and gives -1.
  const uintptr_t distance = at - start;
  if (distance % (4 * sizeof(float)) != 0) return -1;
  const uint64_t index = distance / (4 * sizeof(float));
  // The address just past the last vector divides evenly too, and this test turns it away.
  return index < pool.size() / 4 ? static_cast<int64_t>(index) : -1;
}

// Unlike PoolIndexOf this accepts an address at any offset inside the pool, which tells
// PlaceInPool that the source is the storage it is about to grow.
bool PointsInto(const std::vector<float> &pool, const float *pointer) {
  if (pointer == nullptr || pool.empty()) return false;
  const auto start = reinterpret_cast<uintptr_t>(pool.data());
  const auto at = reinterpret_cast<uintptr_t>(pointer);
  return at >= start && at < start + pool.size() * sizeof(float);
}

// Where a mesh's vectors live in the pool: the index of a pointer into it (the range checked
// against the pool), else appended. False when the range does not fit.
bool PlaceInPool(std::vector<float> &pool, const float *vectors, uint64_t count, int64_t &index) {
  // An absent array is a success with index -1, and the other methods read a negative index as
  // "this mesh has no such vectors".
  index = -1;
  if (vectors == nullptr) return true;
  const int64_t inside = PoolIndexOf(pool, vectors);
  if (inside >= 0) {
    // Subtracting keeps the sum from overflowing, and inside is already known to be below the
    // pool's vector count. In a pool of 10 vectors, index 7 leaves room for 3, so a count of 4 is
    // refused.
    if (count > pool.size() / 4 - static_cast<uint64_t>(inside)) return false;
    // Vectors already in the pool are shared, not copied: a later update through one mesh also
    // changes any other mesh placed on the same range.
    index = inside;
    return true;
  }
  // The limit counts vectors, not floats.
  if (pool.size() / 4 + count > S3DModelBuffer::kMaxPoolEntries) return false;
  index = static_cast<int64_t>(pool.size() / 4);
  if (PointsInto(pool, vectors)) {
    // Between two vectors of the pool itself: copied out first, the pool may move.
    const std::vector<float> copy(vectors, vectors + std::min<uint64_t>(count * 4, pool.data() + pool.size() - vectors));
    pool.insert(pool.end(), copy.begin(), copy.end());
    // The copy stops at the old end of the pool, so the vectors that would lie beyond it become
    // zeros. With 8 floats in the pool, a source at float 2 and 2 vectors wanted, 6 floats are
    // copied and the last 2 of the new 8 are zero.
    pool.resize(static_cast<size_t>(index + count) * 4, 0.0f);
  } else {
    pool.insert(pool.end(), vectors, vectors + count * 4);
  }
  return true;
}

}  // namespace

namespace {

// An empty list passes, and with a vertexCount of 0 any index at all fails.
bool IndicesBelow(const uint32_t *indices, uint64_t count, uint64_t vertexCount) {
  for (uint64_t i = 0; i < count; ++i) {
    if (indices[i] >= vertexCount) return false;
  }
  return true;
}

}  // namespace

// Returns the number of the new record, or -1 with the pools cut back to their former sizes. The
// counts must describe the arrays, since the lengths to copy come from them alone.
int64_t S3DModelBuffer::AppendMeshRecord(S3DMaterial *material, uint32_t type, uint64_t primitiveCount,
                                         uint64_t vertexCount, uint64_t indexCount, const float *positions,
                                         const float *normals, const float *texCoords, const uint32_t *colours,
                                         const uint32_t *indices) {
  if (type > 5 || vertexCount > kMaxMeshVertices || indexCount > kMaxMeshIndices) return -1;
  if (indexCount != 0 && indices == nullptr) return -1;
  // All indices are checked before anything is stored, because later code adds them to a pool
  // position without looking at vertexCount again.
  for (uint64_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) return -1;
  }
  // Sizes are remembered in floats, the unit that resize takes.
  const uint64_t positionsBefore = positionPool.size();
  const uint64_t normalsBefore = normalPool.size();
  auto record = std::make_unique<MeshRecord>();
  record->material = material;
  record->primitiveType = type;
  record->primitiveCount = primitiveCount;
  record->vertexCount = vertexCount;
  // The positions may already have been appended when the normals turn out not to fit, so a
  // failure of either one undoes both.
  if (!PlaceInPool(positionPool, positions, vertexCount, record->positionIndex) ||
      !PlaceInPool(normalPool, normals, vertexCount, record->normalIndex)) {
    positionPool.resize(positionsBefore);
    normalPool.resize(normalsBefore);
    return -1;
  }
  // Texture coordinates and colours take two 4-byte values a vertex, against four floats for
  // positions and normals.
  if (texCoords != nullptr) record->texCoords.assign(texCoords, texCoords + vertexCount * 2);
  if (colours != nullptr) record->colours.assign(colours, colours + vertexCount * 2);
  if (indexCount != 0) record->indices.assign(indices, indices + indexCount);
  meshRecords.push_back(std::move(record));
  return static_cast<int64_t>(meshRecords.size() - 1);
}

// The two sizes must have been read before AppendMeshRecord ran, otherwise the refused mesh's
// vectors would stay in the pools.
void S3DModelBuffer::DropLastMeshRecord(uint64_t positionsBefore, uint64_t normalsBefore) {
  // Mesh numbers must stay those of the render buffer: a mesh it refused is not kept.
  meshRecords.pop_back();
  // Cutting only when the pool has grown leaves it alone for a mesh whose vectors were in the pool
  // already.
  if (positionPool.size() > positionsBefore) positionPool.resize(positionsBefore);
  if (normalPool.size() > normalsBefore) normalPool.resize(normalsBefore);
}

// Turns each indexed triangle so that its winding agrees with its vertex normals, and returns how
// many were turned. It changes only the record's indices; handing them to the render buffer is
// left to the caller. A record without indices gives 0.
uint64_t S3DModelBuffer::OrientRecord(MeshRecord &record) {
  // Strips given with an index list are oriented triangle by triangle as lists are.
  if ((record.primitiveType != 4 && record.primitiveType != 5) || record.positionIndex < 0 || record.normalIndex < 0) {
    return 0;
  }
  const uint64_t positions = positionPool.size() / 4, normals = normalPool.size() / 4;
  uint64_t swapped = 0;
  // One or two indices left over at the end are ignored: with 8 indices, t takes the values 0 and
  // 3.
  for (size_t t = 0; t + 2 < record.indices.size(); t += 3) {
    uint32_t *tri = &record.indices[t];
    // Indices count from the mesh's first vertex, so the pool start is added to each. Widening to
    // 64 bits first keeps that sum from wrapping.
    const uint64_t p[3] = {tri[0] + uint64_t(record.positionIndex), tri[1] + uint64_t(record.positionIndex),
                           tri[2] + uint64_t(record.positionIndex)};
    const uint64_t n[3] = {tri[0] + uint64_t(record.normalIndex), tri[1] + uint64_t(record.normalIndex),
                           tri[2] + uint64_t(record.normalIndex)};
    // A triangle that reaches past either pool is left as it is, and the loop goes on with the
    // next one.
    if (std::max({p[0], p[1], p[2]}) >= positions || std::max({n[0], n[1], n[2]}) >= normals) continue;
    const float *a = &positionPool[p[0] * 4], *b = &positionPool[p[1] * 4], *c = &positionPool[p[2] * 4];
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of the two edges points to the side from which a, b, c run anticlockwise
    // in a right-handed system. Its length does not matter, as only the sign of the next product
    // is used.
    const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float sum[3] = {0, 0, 0};
    for (uint64_t k : n) {
      for (int i = 0; i < 3; ++i) sum[i] += normalPool[k * 4 + i];
    }
    // For a (0,0,0), b (1,0,0), c (0,1,0) the cross product is (0,0,1). Three normals of (0,0,-1)
    // sum to (0,0,-3), the product is -3, and b and c change places. A product of zero, from a
    // flat triangle or zero normals, leaves the order alone.
    if (cross[0] * sum[0] + cross[1] * sum[1] + cross[2] * sum[2] < 0) {
      std::swap(tri[1], tri[2]);
      ++swapped;
    }
  }
  return swapped;
}

// Returns 1 when the record cannot be made, without calling the render buffer, and otherwise the
// render buffer's own result.
int32_t S3DModelBuffer::AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                               uint32_t vertexCount, const float *positions, const float *normals,
                                               const float *texCoords, const uint32_t *colours,
                                               const uint32_t *indices) {
  // Both sizes are read before the append, as DropLastMeshRecord needs them to undo it.
  const uint64_t positionsBefore = positionPool.size(), normalsBefore = normalPool.size();
  // The count is widened before it is multiplied: 1,500,000,000 triangles need 4,500,000,000
  // indices, more than 32 bits hold.
  const int64_t mesh = AppendMeshRecord(material, 4, triangleCount, vertexCount, uint64_t{triangleCount} * 3,
                                        positions, normals, texCoords, colours, indices);
  if (mesh < 0) return 1;
  MeshRecord &record = *meshRecords[static_cast<size_t>(mesh)];
  // This has to come before the call below, which passes on the record's indices and not the
  // caller's, so that both copies have the same winding.
  if ((flags & kOrientFlag) != 0) OrientRecord(record);
  const int32_t result = S3DVertexBuffer::AddIndexedTriangleList(
      material, flags, triangleCount, vertexCount, positions, normals, texCoords, colours,
      record.indices.empty() ? indices : record.indices.data());
  if (result != 0) DropLastMeshRecord(positionsBefore, normalsBefore);
  return result;
}

// A strip of t triangles has t + 2 vertices, so 3 triangles read 5 vertices of each array given.
// The record holds no indices, so the orientation flag is only passed on and turns nothing here.
int32_t S3DModelBuffer::AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                         const float *positions, const float *normals, const float *texCoords,
                                         const uint32_t *colours) {
  const uint64_t positionsBefore = positionPool.size(), normalsBefore = normalPool.size();
  if (AppendMeshRecord(material, 5, triangleCount, uint64_t{triangleCount} + 2, 0, positions, normals, texCoords,
                       colours, nullptr) < 0) {
    return 1;
  }
  const int32_t result =
      S3DVertexBuffer::AddTriangleStrip(material, flags, triangleCount, positions, normals, texCoords, colours);
  if (result != 0) DropLastMeshRecord(positionsBefore, normalsBefore);
  return result;
}

int32_t S3DModelBuffer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                                const float *normals, const float *texCoords,
                                                const uint32_t *colours, const uint32_t *indices) {
  // The type is checked here as well as in AppendMeshRecord because it indexes
  // kModelVerticesPerPrimitive before that method runs.
  if (type < 0 || type > 5) return 1;
  const uint64_t positionsBefore = positionPool.size(), normalsBefore = normalPool.size();
  const int64_t mesh =
      AppendMeshRecord(material, static_cast<uint32_t>(type), indexCount / kModelVerticesPerPrimitive[type],
                       vertexCount, indexCount, positions, normals, texCoords, colours, indices);
  if (mesh < 0) return 1;
  MeshRecord &record = *meshRecords[static_cast<size_t>(mesh)];
  if ((flags & kOrientFlag) != 0) OrientRecord(record);
  const int32_t result = S3DVertexBuffer::AddIndexedPrimitiveList(
      material, flags, type, indexCount, vertexCount, positions, normals, texCoords, colours,
      record.indices.empty() ? indices : record.indices.data());
  if (result != 0) DropLastMeshRecord(positionsBefore, normalsBefore);
  return result;
}

// Lays five arrays out in one zeroed block, so that FreePrimitiveBuffer can release them through
// the first pointer. The block belongs to the caller until AddPrimitiveBuffer or
// FreePrimitiveBuffer takes it.
int32_t S3DModelBuffer::AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t, uint64_t indexCount,
                                                uint64_t vertexCount) {
  if (out == nullptr) return 1;
  *out = PrimitiveBuffer{};
  // The limits are tested after out has been cleared, so a refused call leaves an empty structure
  // behind.
  if (vertexCount > kMaxMeshVertices || indexCount > kMaxMeshIndices) return 1;
  // A vertex needs 16 bytes of position, 16 of normal, 8 of texture coordinates and 8 of colour,
  // and an index needs 4. For 4 vertices and 6 indices that is 216 bytes, with the arrays at
  // offsets 0, 64, 128, 160 and 192.
  const uint64_t bytes = vertexCount * 48 + indexCount * 4;
  // calloc may return null for a size of 0, which would look like a failure, so at least one byte
  // is asked for.
  auto *block = static_cast<uint8_t *>(std::calloc(1, bytes != 0 ? bytes : 1));
  if (block == nullptr) return 1;
  out->pvVertex = reinterpret_cast<float *>(block);
  out->pvNormal = reinterpret_cast<float *>(block + vertexCount * 16);
  out->pvUVMap = reinterpret_cast<float *>(block + vertexCount * 32);
  out->pColor = reinterpret_cast<uint32_t *>(block + vertexCount * 40);
  out->pIndexedList = reinterpret_cast<uint32_t *>(block + vertexCount * 48);
  return 0;
}

// Takes over the storage: it is freed whether or not the mesh is accepted, and its pointers must
// not be used afterwards. The counts must not exceed those it was allocated with.
int32_t S3DModelBuffer::AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type,
                                           const PrimitiveBuffer *storage, uint64_t indexCount,
                                           uint64_t vertexCount) {
  if (storage == nullptr) return 1;
  if (material == nullptr) material = GetDefaultMaterial();
  const int32_t result = S3DModelBuffer::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount,
                                                                 storage->pvVertex, storage->pvNormal,
                                                                 storage->pvUVMap, storage->pColor,
                                                                 storage->pIndexedList);
  // Freeing can follow directly because AppendMeshRecord has copied the arrays into the pools and
  // the record.
  FreePrimitiveBuffer(storage);
  return result;
}

int32_t S3DModelBuffer::FreePrimitiveBuffer(const PrimitiveBuffer *storage) {
  // pvVertex is the start of the whole block, so this releases the other four arrays as well. It
  // must still hold the address that calloc gave; a null one does nothing.
  if (storage != nullptr) std::free(storage->pvVertex);
  return 0;
}

// Overwrites the stored arrays for record.vertexCount vertices, so each array given must hold that
// many. A null array leaves its part unchanged, and positions or normals that the mesh never had
// are not added. Callers check the counts first.
void S3DModelBuffer::CopyMeshUpdate(MeshRecord &record, const float *positions, const float *normals,
                                    const float *texCoords, const uint32_t *colours, bool exactArrays) {
  const uint64_t n = record.vertexCount;
  if (positions != nullptr && record.positionIndex >= 0 &&
      static_cast<uint64_t>(record.positionIndex) + n <= positionPool.size() / 4) {
    // memmove and not memcpy, since the source may be the pool itself and overlap the target.
    std::memmove(&positionPool[static_cast<size_t>(record.positionIndex) * 4], positions, n * 16);
    // The mark only moves down here, to the lowest vector index written: a mark of 50 becomes 20
    // for a mesh that starts at 20.
    positionMark = std::min(positionMark, static_cast<uint64_t>(record.positionIndex));
  }
  if (normals != nullptr && record.normalIndex >= 0 &&
      static_cast<uint64_t>(record.normalIndex) + n <= normalPool.size() / 4) {
    std::memmove(&normalPool[static_cast<size_t>(record.normalIndex) * 4], normals, n * 16);
    normalMark = std::min(normalMark, static_cast<uint64_t>(record.normalIndex));
  }
  if (texCoords != nullptr) {
    // With exactArrays the stored array takes exactly the mesh's length; without it, it may grow
    // but a longer one is not cut.
    if (exactArrays || record.texCoords.size() < n * 2) record.texCoords.resize(n * 2, 0.0f);
    std::memmove(record.texCoords.data(), texCoords, n * 8);
  }
  if (colours != nullptr) {
    if (exactArrays || record.colours.size() < n * 2) record.colours.resize(n * 2, 0);
    std::memmove(record.colours.data(), colours, n * 8);
  }
}

// A mismatch in the counts or a bad index leaves the record untouched but is not reported here;
// the result is the render buffer's alone.
int32_t S3DModelBuffer::UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount,
                                                  uint64_t vertexCount, const float *positions, const float *normals,
                                                  const float *texCoords, const uint32_t *colours,
                                                  const uint32_t *indices) {
  // A negative number is sorted out before the cast, which would turn it into a huge unsigned one.
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  // Indices past the vertices would make the record point outside its own arrays.
  if (record != nullptr && record->primitiveCount == triangleCount && record->vertexCount == vertexCount &&
      (indices == nullptr || IndicesBelow(indices, triangleCount * 3, vertexCount))) {
    CopyMeshUpdate(*record, positions, normals, texCoords, colours, false);
    // The record's own indices (a reorientation) are in place already.
    if (indices != nullptr && indices != record->indices.data()) record->indices.assign(indices, indices + triangleCount * 3);
  }
  return S3DVertexBuffer::UpdateIndexedTriangleList(mesh, flags, triangleCount, vertexCount, positions, normals,
                                                    texCoords, colours, indices);
}

int32_t S3DModelBuffer::UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount,
                                            const float *positions, const float *normals, const float *texCoords,
                                            const uint32_t *colours) {
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  if (record != nullptr && record->primitiveCount == triangleCount && record->vertexCount == triangleCount + 2) {
    // Strips ask for exact arrays, so stored texture coordinates and colours end up at two values
    // a vertex.
    CopyMeshUpdate(*record, positions, normals, texCoords, colours, true);
  }
  return S3DVertexBuffer::UpdateTriangleStrip(mesh, flags, triangleCount, positions, normals, texCoords, colours);
}

int32_t S3DModelBuffer::UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount,
                                                   uint64_t vertexCount, const float *positions, const float *normals,
                                                   const float *texCoords, const uint32_t *colours,
                                                   const uint32_t *indices) {
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  // The type test stands first because the next condition uses the type as a table index. A mesh
  // added with leftover indices does not match its own full index count here, as primitiveCount
  // was rounded down.
  if (record != nullptr && record->primitiveType <= 5 &&
      indexCount == kModelVerticesPerPrimitive[record->primitiveType] * record->primitiveCount &&
      record->vertexCount == vertexCount && (indices == nullptr || IndicesBelow(indices, indexCount, vertexCount))) {
    CopyMeshUpdate(*record, positions, normals, texCoords, colours, false);
    // The pointer test matters because assigning a vector from its own range is undefined.
    if (indices != nullptr && indices != record->indices.data()) record->indices.assign(indices, indices + indexCount);
  }
  return S3DVertexBuffer::UpdateIndexedPrimitiveList(mesh, flags, indexCount, vertexCount, positions, normals,
                                                     texCoords, colours, indices);
}

// Each mesh has four extra index lists that use its vertices. Without indices the triangle count
// is kept and the list emptied, and RebuildRenderBuffer then passes that list over.
int32_t S3DModelBuffer::UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags,
                                                     uint64_t triangleCount, const uint32_t *indices) {
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  // Bounding the triangle count first keeps the multiplication by 3 from overflowing.
  if (record != nullptr && list < 4 && triangleCount <= kMaxMeshIndices / 3 &&
      (indices == nullptr || IndicesBelow(indices, triangleCount * 3, record->vertexCount))) {
    record->subListTriangles[list] = triangleCount;
    if (indices != nullptr) {
      record->subLists[list].assign(indices, indices + triangleCount * 3);
    } else {
      record->subLists[list].clear();
    }
  }
  return S3DVertexBuffer::UpdateSubIndexedTriangleList(mesh, list, flags, triangleCount, indices);
}

int32_t S3DModelBuffer::SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexLimit,
                                                 const float *data) {
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  // Dividing the limit avoids an overflow in width times vertexCount, and the 1 avoids dividing by
  // zero for a mesh without vertices. With a limit of 1000 and 300 vertices, for example, the
  // widest entry accepted would be 3.
  if (record != nullptr && width <= kMaxMeshIndices / std::max<uint64_t>(record->vertexCount, 1)) {
    record->extendedAttributeCount = width;
    // Everything starts at zero, so vertices from vertexLimit on keep zeros. With width 3, 10
    // vertices and a limit of 4, 12 floats are copied and 18 stay zero.
    record->extendedData.assign(static_cast<size_t>(width * record->vertexCount), 0.0f);
    if (data != nullptr) {
      const uint64_t n = width * std::min(record->vertexCount, vertexLimit);
      std::copy(data, data + n, record->extendedData.begin());
    }
  }
  return S3DVertexBuffer::SetExtendVertexAttribute(mesh, width, vertexLimit, data);
}

int32_t S3DModelBuffer::SetSubMeshDensity(int64_t mesh, int64_t value, float factor) {
  // The values are stored so that RebuildRenderBuffer can set them again on the new mesh.
  if (MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr) {
    record->densityLevel = value;
    record->density = factor;
  }
  return S3DVertexBuffer::SetSubMeshDensity(mesh, value, factor);
}

int32_t S3DModelBuffer::SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                               uint64_t count) {
  MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  if (record != nullptr && count <= kMaxMeshVertices) {
    // Both arrays get count entries even when one pointer is null, its entries being zeros. A
    // count of 0 clears the application, which is how ApplyMorphTargets uses it.
    record->morphTargets.assign(static_cast<size_t>(count), 0);
    record->morphWeights.assign(static_cast<size_t>(count), 0.0f);
    if (targets != nullptr) std::copy(targets, targets + count, record->morphTargets.begin());
    if (weights != nullptr) std::copy(weights, weights + count, record->morphWeights.begin());
  }
  return S3DVertexBuffer::SetMorphingApplication(mesh, targets, weights, count);
}

// Answers from the record without asking the render buffer. Either output may be null when the
// caller wants only the other, and an entry past the end returns 1 and writes nothing.
int32_t S3DModelBuffer::GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) {
  const MeshRecord *record = mesh >= 0 ? GetMeshRecord(static_cast<uint64_t>(mesh)) : nullptr;
  if (record == nullptr || entry >= record->morphTargets.size() || entry >= record->morphWeights.size()) return 1;
  if (target != nullptr) *target = record->morphTargets[static_cast<size_t>(entry)];
  if (weight != nullptr) *weight = record->morphWeights[static_cast<size_t>(entry)];
  return 0;
}

// Calls the base class by name throughout the loop, since the Add methods of this class would
// append every record a second time.
int32_t S3DModelBuffer::RebuildRenderBuffer() {
  S3DVertexBuffer::ClearBuffer();
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr) continue;
    const uint64_t n = record->vertexCount;
    auto poolAt = [n](std::vector<float> &pool, int64_t index) -> const float * {
      // Vectors that are absent or no longer lie wholly inside the pool are passed as null.
      if (index < 0 || static_cast<uint64_t>(index) + n > pool.size() / 4) return nullptr;
      return pool.data() + static_cast<size_t>(index) * 4;
    };
    const float *positions = poolAt(positionPool, record->positionIndex);
    const float *normals = poolAt(normalPool, record->normalIndex);
    const float *texCoords = record->texCoords.size() >= n * 2 && n != 0 ? record->texCoords.data() : nullptr;
    const uint32_t *colours = record->colours.size() >= n * 2 && n != 0 ? record->colours.data() : nullptr;
    const uint32_t *indices = record->indices.empty() ? nullptr : record->indices.data();
    const auto mesh = static_cast<int64_t>(m);
    // Counts are held to what the record's own arrays hold: the render buffer reads that many.
    const uint32_t perPrimitive = record->primitiveType <= 5 ? kModelVerticesPerPrimitive[record->primitiveType] : 1;
    // With 3 vertices a primitive, a primitiveCount of 10 but only 24 stored indices gives 8.
    const uint64_t primitives = std::min<uint64_t>(record->primitiveCount, record->indices.size() / perPrimitive);
    if (record->primitiveType == 5) {
      // A strip of t triangles reads t + 2 vertices of every array it is given.
      const uint64_t strip = n >= 2 ? std::min<uint64_t>(record->primitiveCount, n - 2) : 0;
      const bool fits = n >= 2;
      S3DVertexBuffer::AddTriangleStrip(record->material, 0, static_cast<uint32_t>(strip), fits ? positions : nullptr,
                                        fits ? normals : nullptr, fits ? texCoords : nullptr,
                                        fits ? colours : nullptr);
    } else if (record->primitiveType == 4) {
      // No orientation flag is needed, as the record's indices already hold any swapped order.
      S3DVertexBuffer::AddIndexedTriangleList(record->material, 0, static_cast<uint32_t>(primitives),
                                              static_cast<uint32_t>(n), positions, normals, texCoords, colours,
                                              indices);
    } else if (record->primitiveType <= 5) {
      S3DVertexBuffer::AddIndexedPrimitiveList(record->material, 0, static_cast<int32_t>(record->primitiveType),
                                               primitives * perPrimitive, n, positions, normals, texCoords, colours,
                                               indices);
    }
    if (record->extendedAttributeCount != 0) {
      S3DVertexBuffer::SetExtendVertexAttribute(mesh, record->extendedAttributeCount, n,
                                                record->extendedData.data());
    }
    S3DVertexBuffer::SetSubMeshDensity(mesh, record->densityLevel, record->density);
    for (uint32_t list = 0; list < 4; ++list) {
      if (record->subListTriangles[list] != 0 && !record->subLists[list].empty()) {
        S3DVertexBuffer::UpdateSubIndexedTriangleList(mesh, list, 0, record->subListTriangles[list],
                                                      record->subLists[list].data());
      }
    }
  }
  // Morph targets and bone weights address meshes by number in the render buffer, so they can only
  // follow once the loop has added them.
  ApplyMorphTargets();
  BuildBoneWeights();
  return 0;
}

// Returns the number of meshes changed, not of triangles. Strips are left out, even those that
// have indices.
uint64_t S3DModelBuffer::OrientTriangleLists() {
  uint64_t changed = 0;
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr || record->primitiveType != 4 || record->primitiveCount == 0) continue;
    if (OrientRecord(*record) == 0) continue;
    ++changed;
    // Null arrays keep the vertices as they are. The indices are the record's own, so the update
    // skips copying them and just sends the new order to the render buffer.
    UpdateIndexedTriangleList(static_cast<int64_t>(m), 0, record->primitiveCount, record->vertexCount, nullptr,
                              nullptr, nullptr, nullptr, record->indices.data());
  }
  return changed;
}

}  // namespace MovenaGL
