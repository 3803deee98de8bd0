/*
 * Implements the result record that a collision query fills in. Reset gives the caller's defaults,
 * IsCandidate applies the filter fields to one object, and CopyFrom duplicates a record without
 * its frame chain. After a hit, GetTriangleWeights uses LaneOfHit to pick the triangle out of its
 * block of four and turns the local hit point into vertex weights.
 */
#include "scene3d/scene/collision/s3d_collider.h"

#include <cstring>

#include "scene3d/scene/collision/s3d_collision_blocks.h"
#include "scene3d/scene/collision/s3d_collision_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCollider, "MovenaGL::S3DCollider", SSystem::SObject)

void S3DCollider::Result::Reset() {
  std::memset(this, 0, sizeof *this);
  reserved[2] = 0x00FFFFFF;
  hitFrame[0] = hitFrame[5] = hitFrame[10] = 1.0f;
  distance = 1e30f;
  userValue = id = index = UINT64_MAX;
  includeClasses = UINT64_MAX;
  // The record's own address stands for no exclusion. A null here would instead reject every
  // object whose user data is null.
  excludedUserData = this;
}

void S3DCollider::Result::CopyFrom(Result *destination, const Result &source) {
  // A record copied onto itself skips the memcpy, whose ranges must not overlap, but still loses
  // its frame link.
  if (destination == &source) {
    destination->frameLink = nullptr;
    return;
  }
  std::memcpy(destination, &source, sizeof source);
  destination->frameLink = nullptr;
}

bool S3DCollider::Result::IsCandidate(uint64_t classWord, const void *userData, const ColliderObject *object) const {
  // Exclusion wins: class word 6 with 2 included and 4 excluded is rejected. A class word of 0
  // never passes.
  if ((classWord & includeClasses) == 0 || (classWord & excludeClasses) != 0) return false;
  if (userData == excludedUserData) return false;
  for (uint64_t i = 0; excludedObjects != nullptr && i < excludedCount; ++i)
    if (excludedObjects[i] == object) return false;
  return true;
}

uint64_t S3DCollider::Result::LaneOfHit() const {
  // A mesh stores its triangles in its own order: the lane is the one whose stored position
  // maps back to the listed index. Blocks not of the inner object keep lane index mod 4.
  const S3DCollisionObject *mesh = innerObject;
  if (mesh == nullptr || mesh->kind != S3DCollisionObject::kTriangleMesh || mesh->triangleOrder == nullptr ||
      mesh->triangleBlocks == nullptr)
    return index & 3;
  const uintptr_t first = reinterpret_cast<uintptr_t>(mesh->triangleBlocks);
  const uintptr_t at = reinterpret_cast<uintptr_t>(triangleBlock);
  const uint64_t n = mesh->primitiveCount;
  // The block may belong to another mesh, so the addresses are compared as integers and must fall
  // on a block boundary within the array. Ten triangles fill three blocks, the last one only in
  // part.
  if (at < first || (at - first) % sizeof(S3DCollisionTriangleBlock) != 0) return index & 3;
  const uint64_t block = (at - first) / sizeof(S3DCollisionTriangleBlock);
  if (block >= n / 4 + (n % 4 != 0 ? 1 : 0)) return index & 3;
  for (uint64_t k = 0; k < 4 && 4 * block + k < n; ++k)
    if (mesh->triangleOrder[4 * block + k] == index) return k;
  return index & 3;
}

int32_t S3DCollider::Result::GetTriangleWeights() {
  if (triangleBlock == nullptr) return 1;
  const S3DCollisionTriangleBlock &b = *triangleBlock;
  const uint64_t lane = LaneOfHit();
  const float stored[3][3] = {{b.v0x[lane], b.v0y[lane], b.v0z[lane]},
                              {b.v1x[lane], b.v1y[lane], b.v1z[lane]},
                              {b.v2x[lane], b.v2y[lane], b.v2z[lane]}};
  // Stored vertex k is the mesh's vertex (k + tag) mod 3.
  const int32_t tag = b.tag[lane] >= 0 && b.tag[lane] < 3 ? b.tag[lane] : 0;
  const float *mesh[3];
  // With tag 1, stored vertices 0, 1, 2 are mesh vertices 1, 2, 0.
  for (int k = 0; k < 3; ++k) mesh[(k + tag) % 3] = stored[k];
  double ab[3], ac[3], ap[3];
  for (int i = 0; i < 3; ++i) {
    ab[i] = mesh[1][i] - mesh[0][i];
    ac[i] = mesh[2][i] - mesh[0][i];
    ap[i] = point[i] - mesh[0][i];
  }
  auto cross = [](const double a[3], const double c[3], double out[3]) {
    out[0] = a[1] * c[2] - a[2] * c[1];
    out[1] = a[2] * c[0] - a[0] * c[2];
    out[2] = a[0] * c[1] - a[1] * c[0];
  };
  auto dot = [](const double a[3], const double c[3]) { return a[0] * c[0] + a[1] * c[1] + a[2] * c[2]; };
  double n[3], pc[3], bp[3];
  cross(ab, ac, n);
  cross(ap, ac, pc);
  cross(ab, ap, bp);
  // Each weight is a sub-triangle's normal measured along n. For (0,0,0), (2,0,0), (0,2,0) and the
  // point (1,0.5,0), nn is 16 and the products are 8 and 4, giving 0.5 and 0.25; the first vertex
  // has the remaining 0.25.
  double wb = dot(pc, n), wc = dot(bp, n);
  const double nn = dot(n, n);
  if (nn >= 1e-8) {
    wb /= nn;
    wc /= nn;
  }
  triangleWeights[0] = static_cast<float>(wb);
  triangleWeights[1] = static_cast<float>(wc);
  return 0;
}

}  // namespace MovenaGL
