// What a volume touches: the interface of collision sets and of the scene, the caller-owned
// result record of every query, its filter protocol and the chain of nested-collider frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

struct S3DCollisionTriangleBlock;
// A collider object of a collision set, opaque to the interface.
struct S3DCollisionObject;

class S3DCollider : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DCollider)

 public:
  using ColliderObject = S3DCollisionObject;
  struct Result;
  struct HitFrameLink {
    HitFrameLink *previous;
    ColliderObject *object;  // the nested collider the query descended through
  };
  // 0 accepts the hit; any other value rejects it, 2 also skips the rest of the object.
  using HitFilter = int (*)(Result &result, const float point[3], const float normal[3], ColliderObject *object,
                            uint64_t index);

  struct Result {
    float point[3];
    float worldPoint[3];
    float normal[3];
    float worldNormal[3];
    float reflected[3];
    float triangleWeights[2];
    uint32_t reserved[15];
    float hitFrame[12];
    float hitTranslation[3];
    float distance;
    uint64_t userValue;
    uint64_t id;
    uint64_t index;
    ColliderObject *object;
    ColliderObject *innerObject;
    S3DCollisionTriangleBlock *triangleBlock;
    uint64_t excludeClasses;
    uint64_t includeClasses;
    const void *excludedUserData;
    ColliderObject *const *excludedObjects;
    uint64_t excludedCount;
    HitFilter filter;
    void *filterContext;
    HitFrameLink *frameLink;

    // The caller's defaults: identity frame, distance 1e30, every id -1, no filter, all
    // classes included, no user data excluded (the record's own address).
    void Reset();
    // Weights of the second and third mesh vertices at the local point; 1 without a triangle.
    int32_t GetTriangleWeights();
    // The lane of the hit triangle in its block.
    uint64_t LaneOfHit() const;
    // Copies every field and clears the destination's frame link.
    static void CopyFrom(Result *destination, const Result &source);
    // Whether an object of this class word and user data passes the filter fields.
    bool IsCandidate(uint64_t classWord, const void *userData, const ColliderObject *object) const;
  };

  virtual bool GetBoundingSphere(double centre[3], double &radius) = 0;
  virtual bool IsHitSphere(const double point[3], Result &result, float radius) = 0;
  virtual bool HitTestSphere(const double point[3], Result &result, float radius) = 0;
  virtual bool HitTestSegment(const double start[3], const double end[3], Result &result, float radius) = 0;
};

static_assert(offsetof(S3DCollider::Result, triangleWeights) == 60);
static_assert(offsetof(S3DCollider::Result, hitFrame) == 128);
static_assert(offsetof(S3DCollider::Result, distance) == 188);
static_assert(offsetof(S3DCollider::Result, userValue) == 192);
static_assert(offsetof(S3DCollider::Result, object) == 216);
static_assert(offsetof(S3DCollider::Result, frameLink) == 296);
static_assert(sizeof(S3DCollider::Result) == 304);

}  // namespace MovenaGL
