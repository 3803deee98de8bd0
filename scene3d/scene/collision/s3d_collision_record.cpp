// Recording into a collision set: every primitive list committed to the render buffer also
// becomes one collider object, whole buffers are nested or replayed, and tube strips are
// recorded through points.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

// What one mesh's triangle data may take, as any one array of a record may.
constexpr uint64_t kMaxTriangleBytes = S3DRenderBuffer::kMaxBlockBytes;

}  // namespace

// Takes all scratch memory before it writes to the object, so a false return leaves the object's
// mesh fields as they were; CommitPrimitive then drops the object. StoreTriangles comes last
// because it reads the fields set just above it.
bool S3DCollision::SetUpTriangleMesh(S3DCollisionObject *object, Primitive *record) {
  // The triangles the vertices and indices really hold: a strip's count comes from its
  // index count, which need not match its vertices.
  uint64_t triangles = record->primitiveCount;
  const uint64_t v = record->vertexCount;
  const bool strip = record->type == primitiveTriangleStrip;
  if (strip) {
    const uint64_t corners = record->indices != nullptr ? record->indexCount : v;
    // Fewer than two corners would wrap the unsigned subtraction. A strip of 6 corners holds at
    // most 4 triangles, so a recorded count of 10 is cut to 4.
    const uint64_t most = corners >= 2 ? corners - 2 : 0;
    if (triangles > most) triangles = most;
  } else if (record->indices == nullptr && triangles > v / 3) {
    // Leftover vertices make no triangle: 10 vertices hold 3. An indexed list keeps its recorded
    // count.
    triangles = v / 3;
  }
  // One block holds four triangles, hence the factor 4. The second limit keeps the largest corner
  // number, 3 * triangles - 1, within 32 bits, which the narrowing casts below depend on.
  if (triangles > kMaxTriangleBytes / sizeof(TriangleBlock) * 4 || triangles > UINT32_MAX / 3) return false;
  const int64_t level = GroupLevelOf(triangles);
  const uint64_t sphereBlocks = GroupSphereBlockCount(level, triangles);
  // Rounds up to whole blocks: 9 triangles take 3, the last one partly filled.
  const uint64_t blocks = triangles / 4 + (triangles % 4 != 0 ? 1 : 0);
  // The extra 16 bytes here and in the next requests keep the size above zero when there are no
  // triangles.
  auto *spheres = static_cast<GroupSphereBlock *>(AllocateScratch(sphereBlocks * sizeof(GroupSphereBlock) + 16));
  auto *triangleBlocks = static_cast<TriangleBlock *>(AllocateScratch(blocks * sizeof(TriangleBlock) + 16));
  auto *order = static_cast<uint32_t *>(AllocateScratch(triangles * sizeof(uint32_t) + 16));
  auto *boxes = static_cast<TriangleBox *>(AllocateScratch(TriangleBoxCount(triangles) * sizeof(TriangleBox) + 16));
  if (spheres == nullptr || triangleBlocks == nullptr || order == nullptr || boxes == nullptr) return false;
  // An indexed triangle list is shared with the record, not copied. Strips and unindexed lists get
  // a list of their own, at 12 bytes per triangle.
  uint32_t *indices = record->indices;
  if (strip || indices == nullptr) {
    indices = static_cast<uint32_t *>(AllocateScratch(triangles * 12 + 16));
    if (indices == nullptr) return false;
    if (strip) {
      // Growing stripIndices_ can throw; the exception becomes a false return, like the other
      // memory failures here.
      try {
        mglMakeStripTriangleIndices(stripIndices_, static_cast<uint32_t>(triangles));
      } catch (...) {
        return false;
      }
      // An indexed strip names its corners through its own list.
      for (uint64_t i = 0; i < triangles * 3; ++i)
        indices[i] = record->indices != nullptr ? record->indices[stripIndices_[i]] : stripIndices_[i];
    } else {
      // Without indices, triangle t uses vertices 3t, 3t + 1 and 3t + 2.
      for (uint64_t i = 0; i < triangles * 3; ++i) indices[i] = static_cast<uint32_t>(i);
    }
  }
  object->kind = S3DCollisionObject::kTriangleMesh;
  object->groupLevel = level;
  object->groupSpheres = spheres;
  object->triangleBlocks = triangleBlocks;
  object->indices = indices;
  // Holds the clamped count, not the record's. An update may lower it later, while
  // triangleCapacity keeps the size the arrays were allocated for.
  object->primitiveCount = triangles;
  object->triangleCapacity = triangles;
  object->triangleOrder = order;
  object->triangleBoxes = boxes;
  StoreTriangles(object, triangles, reinterpret_cast<const float(*)[4]>(&record->positions[0].x));
  return true;
}

// Rebuilds blocks, group spheres and box tree from object->indices, both at first recording and on
// update. That list keeps its listed order; the sorted copy lives in sortedIndices_, and
// triangleOrder leads from a stored position back to the listed triangle.
void S3DCollision::StoreTriangles(S3DCollisionObject *object, uint64_t triangles, const float vertices[][4]) {
  // Stored in a spatial order so that the box tree's leaves stay small; without memory for
  // the order, as listed (the same answers, found more slowly).
  const uint32_t *stored = object->indices;
  bool sorted = false;
  try {
    sortedIndices_.resize(triangles * 3);
    sorted = SortTrianglesSpatially(triangles, vertices, object->indices, object->triangleOrder,
                                    sortedIndices_.data());
  } catch (const std::bad_alloc &) {
    sorted = false;
  }
  if (sorted) {
    stored = sortedIndices_.data();
  } else {
    // The identity order overwrites whatever a failed sort left, so triangleOrder agrees with the
    // unsorted list used for the blocks.
    for (uint64_t t = 0; t < triangles; ++t) object->triangleOrder[t] = static_cast<uint32_t>(t);
  }
  // The group level stays the one chosen at first recording, even when an update brings fewer
  // triangles. The blocks must be built before the boxes, which are computed from them.
  BuildTriangleBlocks(object->groupSpheres, object->triangleBlocks, object->groupLevel, triangles, vertices, stored);
  // The nodes were sized for the triangles first recorded, which an update never exceeds.
  object->triangleBoxCount = TriangleBoxCount(triangles) <= TriangleBoxCount(object->triangleCapacity)
                                 ? BuildTriangleBoxes(object->triangleBoxes, object->triangleBlocks, triangles)
                                 : 0;
}

bool S3DCollision::CommitPrimitive(Primitive *record, const float *positions, const float *normals,
                                   const float *texCoords, const uint32_t *colours) {
  // The render buffer goes first because the centre, radius, indices and positions used below are
  // read from the record, not from the arguments.
  if (!S3DRenderBuffer::CommitPrimitive(record, positions, normals, texCoords, colours)) return false;
  uint32_t kind;
  switch (record->type) {
    case primitivePoint: kind = S3DCollisionObject::kPointSpheres; break;
    case primitiveLine: kind = S3DCollisionObject::kTubeList; break;
    case primitiveLineStrip: kind = S3DCollisionObject::kTubeStrip; break;
    case primitiveTriangle:
    case primitiveTriangleStrip: kind = S3DCollisionObject::kTriangleMesh; break;
    // Other kinds have nothing a query could test: they stay drawing only.
    default: return true;
  }
  S3DCollisionObject *object = NewObject(kind, 0);
  if (object == nullptr) return false;
  SetObjectTransform(object);
  for (int i = 0; i < 3; ++i) object->localCentre[i] = record->centre[i];
  // Grows the record's sphere by twice the set's current thickness and then by a thousandth as
  // margin: radius 2 with thickness 0.5 gives 3 * 1.001 = 3.003.
  object->localRadius = (2.0f * thickness_ + record->radius) * 1.001f;
  object->primitive = record;
  const uint64_t v = record->vertexCount;
  switch (kind) {
    case S3DCollisionObject::kPointSpheres:
      object->primitiveCount = v;
      break;
    case S3DCollisionObject::kTubeList:
      // Indices name vertices (the render buffer checked them); without any, consecutive
      // vertices pair up.
      object->indices = record->indices;
      // Two entries make one segment and an odd one at the end is ignored: 7 indices give 3
      // segments.
      object->primitiveCount = record->indices != nullptr ? record->indexCount / 2 : v / 2;
      break;
    case S3DCollisionObject::kTubeStrip:
      // Neighbouring vertices share a segment end, so 5 vertices give 4 segments. The test keeps
      // zero vertices from wrapping to a huge count.
      object->primitiveCount = v >= 1 ? v - 1 : 0;
      break;
    default:
      // The object is still the last one and not yet linked, so dropping it needs no change to the
      // tree.
      if (!SetUpTriangleMesh(object, record)) {
        DropLastObject();
        return false;
      }
      break;
  }
  // Linking waits until bounds and shape data are complete, so a mesh that failed to set up never
  // enters the tree.
  LinkObject(object);
  return true;
}

int32_t S3DCollision::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                              uint64_t indexCount, uint64_t vertexCount, const float *positions,
                                              const float *normals, const float *texCoords, const uint32_t *colours,
                                              const uint32_t *indices) {
  // Held from reading the count to appending the id, so that both concern the same primitive.
  // AddSolidTubeList already holds this lock when it calls here, so the same thread must be able
  // to take it again.
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  // The old count is also the index a new object gets: if the count goes from 5 to 6, the id maps
  // to object 5. A failed call appends no id.
  const uint64_t before = objects_.count;
  const int32_t result = S3DRenderBuffer::AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount,
                                                                  positions, normals, texCoords, colours, indices);
  // A primitive that made no object keeps its id, naming none.
  if (result == 0) idMap_.Append(objects_.count > before ? before : UINT64_MAX);
  return result;
}

// Takes one of three routes: a whole collision set is nested as collider objects, a part of one or
// a plain render buffer is replayed into this set, and anything else goes to the base class.
int32_t S3DCollision::AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer,
                                      int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                      const float *instanceMatrices, const Color3D *instanceColours) {
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  if (buffer == nullptr)
    return S3DRenderBuffer::AddVertexBuffer(material, flags, buffer, firstMesh, endMesh, instanceCount,
                                            instanceMatrices, instanceColours);
  // Replaying or nesting the set into itself would grow it without end.
  if (buffer == static_cast<S3DVertexBufferInterface *>(this)) return 1;
  if (auto *other = static_cast<S3DCollision *>(buffer->DynamicCast(&S3DCollision::kClassRecord))) {
    // A negative endMesh means up to the end. For a set of 4 meshes, 0 to -1 and 0 to 4 nest it,
    // while 0 to 3 or 1 to 4 fall through to the replay below.
    if (firstMesh == 0 && (endMesh < 0 || static_cast<uint64_t>(endMesh) >= other->GetMeshCount())) {
      if (instanceCount > 0 && instanceMatrices != nullptr) {
        // One nested object per instance, each with its own matrix of 16 floats and its instance
        // number. Without matrices a single object is added, whatever instanceCount says.
        for (uint64_t i = 0; i < instanceCount; ++i) AddColliderObject(other, instanceMatrices + 16 * i, i);
      } else {
        AddColliderObject(other, nullptr, 0);
      }
      return 0;
    }
  }
  if (auto *recorded = static_cast<S3DRenderBuffer *>(buffer->DynamicCast(&S3DRenderBuffer::kClassRecord))) {
    // The source's lock is held through the replay as well, so its records stay unchanged while
    // they are read.
    SSystem::SCriticalSection::ScopedLock held(&recorded->GetLock());
    return recorded->RenderPrimitivesTo(this, 0, firstMesh, endMesh, instanceCount, instanceMatrices,
                                        instanceColours);
  }
  return S3DRenderBuffer::AddVertexBuffer(material, flags, buffer, firstMesh, endMesh, instanceCount,
                                          instanceMatrices, instanceColours);
}

int32_t S3DCollision::AddSolidTubeList(const float points[][3], uint64_t count, float radius) {
  // The negated comparison also rejects NaN, which a plain radius <= 0 test would let through.
  if (!(radius > 0.0f) || !std::isfinite(radius)) return 1;
  // Each point becomes a 16-byte vertex, so the limit also keeps the size computed below from
  // overflowing.
  if (count > kMaxBlockBytes / 16 || (count > 0 && points == nullptr)) return 3;
  float local[16][4];
  std::vector<float> heap;
  float *vertices = &local[0][0];
  if (count > 16) {
    try {
      // Rounds the count up to a multiple of eight vertices: 17 points reserve 24, or 96 floats.
      // Up to 16 points fit the local array without a heap allocation.
      heap.resize(((count + 7) & ~uint64_t{7}) * 4);
    } catch (...) {
      return 3;
    }
    vertices = heap.data();
  }
  for (uint64_t i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) vertices[4 * i + k] = points[i][k];
    vertices[4 * i + 3] = 0.0f;
  }
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  // The radius reaches CommitPrimitive through thickness_, not as an argument. It is set after the
  // push and not put back by hand, so the pop has to follow on failure too; the result is
  // therefore kept until after it.
  PushTransformation();
  thickness_ = radius;
  const int32_t result =
      AddIndexedPrimitiveList(nullptr, 0, primitiveLineStrip, 0, count, vertices, nullptr, nullptr, nullptr, nullptr);
  PopTransformation();
  return result;
}

// Hands out zeroed arrays for the caller to fill: the four vertex arrays share one allocation and
// the index list has its own. Give them back through AddPrimitiveBuffer or FreePrimitiveBuffer,
// not one by one.
int32_t S3DCollision::AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount,
                                              uint64_t vertexCount) {
  if (out == nullptr) return 1;
  *out = {};
  if (type < primitivePoint || type > primitiveTriangleStrip) return 1;
  if (vertexCount > kMaxBlockBytes / 48 || indexCount > kMaxBlockBytes / 4) return 3;
  // Asks for at least one element, so that a null result means failure and not an empty request.
  auto *block = static_cast<uint8_t *>(std::calloc(vertexCount == 0 ? 1 : vertexCount, 48));
  auto *indices = indexCount > 0 ? static_cast<uint32_t *>(std::calloc(indexCount, 4)) : nullptr;
  // Either allocation may have failed; free accepts null, so both can be released without further
  // tests. The caller's struct has already been cleared.
  if (block == nullptr || (indexCount > 0 && indices == nullptr)) {
    std::free(block);
    std::free(indices);
    return 3;
  }
  // Per vertex: 16 bytes of position, 16 of normal, 8 of texture coordinates and 4 of colour. For
  // 10 vertices the arrays start at 0, 160, 320 and 400 and end at 440, within the 480 allocated.
  const uint64_t v = vertexCount;
  *out = {reinterpret_cast<float *>(block), reinterpret_cast<float *>(block + 16 * v),
          reinterpret_cast<float *>(block + 32 * v), reinterpret_cast<uint32_t *>(block + 40 * v), indices};
  return 0;
}

// Takes over the storage: it is freed whether or not the primitive was added, so the caller must
// not use or free it afterwards. This relies on the render buffer having made its own copies.
int32_t S3DCollision::AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type,
                                         const PrimitiveBuffer *storage, uint64_t indexCount, uint64_t vertexCount) {
  if (storage == nullptr) return 1;
  const int32_t result = AddIndexedPrimitiveList(material, flags, type, indexCount, vertexCount, storage->pvVertex,
                                                 storage->pvNormal, storage->pvUVMap, storage->pColor,
                                                 storage->pIndexedList);
  FreePrimitiveBuffer(storage);
  return result;
}

int32_t S3DCollision::FreePrimitiveBuffer(const PrimitiveBuffer *storage) {
  if (storage == nullptr) return 0;
  // The normal, texture and colour pointers lie inside this block and must not be freed
  // separately.
  std::free(storage->pvVertex);
  std::free(storage->pIndexedList);
  return 0;
}

S3DCollisionObject *S3DCollision::FindMeshOf(int64_t mesh, const Primitive *record) const {
  if (record == nullptr) return nullptr;
  // Compares the record's address, not its number, so an id that now names another object cannot
  // pass as the mesh.
  auto isMesh = [record](const S3DCollisionObject *object) {
    return object != nullptr && object->primitive == record && object->kind == S3DCollisionObject::kTriangleMesh &&
           object->triangleBlocks != nullptr;
  };
  // The id of a primitive is its mesh number while only primitives were recorded; shapes
  // and nested sets take ids too, so the map is checked and else the objects are searched.
  const int64_t mapped = mesh >= 0 ? GetObjectIndexOfId(static_cast<uint64_t>(mesh)) : -1;
  // If a nested set took id 0 and the first primitive id 1, mesh 0 maps to the nested set; the
  // check fails and the search below finds the mesh.
  if (mapped >= 0 && isMesh(GetObjectAt(static_cast<uint64_t>(mapped)))) return GetObjectAt(mapped);
  for (uint32_t i = 0; i < objects_.count; ++i)
    if (isMesh(objects_.items[i])) return objects_.items[i];
  return nullptr;
}

int32_t S3DCollision::UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount,
                                                 uint64_t vertexCount, const float *positions, const float *normals,
                                                 const float *texCoords, const uint32_t *colours,
                                                 const uint32_t *indices) {
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  const int32_t result = S3DRenderBuffer::UpdateIndexedPrimitiveList(mesh, flags, indexCount, vertexCount, positions,
                                                                     normals, texCoords, colours, indices);
  // New normals, texture coordinates or colours alone do not move the surface, so the collision
  // data stays as it is.
  if (result != 0 || (positions == nullptr && indices == nullptr)) return result;
  Primitive *record = GetMeshRecord(mesh);
  S3DCollisionObject *object = FindMeshOf(mesh, record);
  if (object == nullptr) return result;
  // The blocks were sized for the triangles first recorded: an update holds at most those,
  // read from the record's own arrays (the render buffer copied what was passed in).
  uint64_t triangles = object->triangleCapacity;
  if (record->type == primitiveTriangleStrip) {
    const uint64_t corners = record->indices != nullptr ? record->indexCount : record->vertexCount;
    // With room for 4 triangles, 5 corners give 3, while 8 corners still give 4.
    if (corners < 2 + triangles) triangles = corners >= 2 ? corners - 2 : 0;
    try {
      mglMakeStripTriangleIndices(stripIndices_, static_cast<uint32_t>(triangles));
    } catch (...) {
      return result;
    }
    for (uint64_t i = 0; i < triangles * 3; ++i)
      object->indices[i] = record->indices != nullptr ? record->indices[stripIndices_[i]] : stripIndices_[i];
  } else if (record->indices != nullptr && record->indexCount / 3 < triangles) {
    // Whole index triples count: 18 indices give 6 triangles when there is room for 10.
    triangles = record->indexCount / 3;
  }
  object->primitiveCount = triangles;
  StoreTriangles(object, triangles, reinterpret_cast<const float(*)[4]>(&record->positions[0].x));
  for (int i = 0; i < 3; ++i) object->localCentre[i] = record->centre[i];
  object->localRadius = (2.0f * object->thickness + record->radius) * 1.001f;
  // Runs from the object's own node up to the root, so each parent is refitted after the child
  // below it. The new centre and radius must be set first.
  for (Node *node = object->node; node != nullptr; node = node->parent) RefitNode(node);
  return result;
}

}  // namespace MovenaGL
