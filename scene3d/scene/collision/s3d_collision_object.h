// One collider object of a collision set (a mesh, shape or nested collider) and the node of
// the bounding-sphere tree that holds it. Both live in the set's scratch blocks.
#pragma once

#include <cstdint>

#include "scene3d/scene/collision/s3d_collision_blocks.h"

namespace MovenaGL {

class S3DCollider;
struct S3DCollisionNode;

struct S3DCollisionObject {
  enum Kind : uint32_t {
    kTriangleMesh = 0,
    kNestedCollider = 1,
    kSphere = 2,
    kCube = 3,
    kTubeList = 4,
    kTubeStrip = 5,
    kPointSpheres = 6,
  };
  uint32_t kind;
  double translation[3];  // the local origin in the set's space
  float matrix[12];       // local to set space, rows of four (the fourth 0)
  float inverse[12];      // set space to local space
  float scale;            // set-space lengths into local units
  bool uniform;           // the inverse scales alike along every row and column
  float localCentre[3];
  float localRadius;  // thickness included
  float thickness;
  S3DCollisionNode *node;
  int64_t groupLevel;
  S3DCollisionGroupSphereBlock *groupSpheres;
  S3DCollisionTriangleBlock *triangleBlocks;
  S3DCollider *nestedCollider;
  uint64_t userValue;
  uint64_t id;
  const void *primitive;  // the recorded primitive list of mesh kinds
  uint64_t primitiveCount;
  void *userData;
  uint64_t classWord;
  // The object's own index list: three per triangle of a mesh, two per segment of a tube
  // list (null: consecutive vertex pairs). The recorded list is left as it was, so the
  // primitive still replays as recorded.
  uint32_t *indices;
  uint64_t triangleCapacity;  // triangles the blocks and the index list have room for
  // Mesh triangles are stored in a spatial order: the listed index of the triangle at each
  // stored position, and the box tree over the blocks (root first). Null: stored as
  // listed, no tree.
  uint32_t *triangleOrder;
  S3DCollisionTriangleBox *triangleBoxes;
  uint64_t triangleBoxCount;
};

struct S3DCollisionNode {
  double centre[3];
  double radius;
  S3DCollisionObject *object;  // null for a node that only joins two children
  S3DCollisionNode *parent;
  S3DCollisionNode *left;
  S3DCollisionNode *right;
};

}  // namespace MovenaGL
