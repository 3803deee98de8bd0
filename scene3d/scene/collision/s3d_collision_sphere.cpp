// The sphere queries of a collision set: the first object a sphere overlaps, and the first
// contact a sphere makes with its point and normal carried out to the set's space.
#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_walk.h"

namespace MovenaGL {

using namespace collision_walk;

namespace {

using Result = S3DCollider::Result;

// Every triangle plane moved out by r has the centre behind it: the mesh as a closed solid.
bool SphereInsideMesh(const S3DCollisionObject &object, const float p[3], float r) {
  const S3DCollisionTriangleBlock *blocks = object.triangleBlocks;
  for (uint64_t t = 0; t < object.primitiveCount && blocks != nullptr; ++t) {
    // Triangles are stored four to a block, one lane each: triangle 6 is lane 2 of block 1.
    const S3DCollisionTriangleBlock &b = blocks[t / 4];
    const uint64_t k = t % 4;
    // The signed distance of the centre from the triangle's plane, positive on the side the normal
    // points to, provided the stored normal has unit length. One plane with the centre more than r
    // in front is enough to refuse.
    const double d = double{b.nx[k]} * (double{p[0]} - b.v0x[k]) + double{b.ny[k]} * (double{p[1]} - b.v0y[k]) +
                     double{b.nz[k]} * (double{p[2]} - b.v0z[k]);
    if (!(d <= r)) return false;
  }
  return true;
}

// The box grows by r along each axis and keeps square corners: with r = 0.5 the point (1.4, 1.4,
// 1.4) is inside, although it lies about 0.69 from the corner.
bool InsideCube(const float p[3], float r) {
  for (int i = 0; i < 3; ++i)
    if (!(p[i] >= -1.0f - r && p[i] <= 1.0f + r)) return false;
  return true;
}

// The axis of the largest absolute coordinate (z over y and x, y over x), signed.
void CubeFaceNormal(const float p[3], float n[3]) {
  const float x = std::fabs(p[0]), y = std::fabs(p[1]), z = std::fabs(p[2]);
  // For (0.3, -0.8, 0.8) y and z tie, z wins and the normal is (0, 0, 1). The centre of the cube
  // gives (0, 0, 1) too.
  const int axis = z >= y && z >= x ? 2 : y >= x ? 1 : 0;
  n[0] = n[1] = n[2] = 0.0f;
  n[axis] = p[axis] >= 0.0f ? 1.0f : -1.0f;
}

// A plain yes or no in the object's own space, with p and r already converted. No contact is
// computed and the filter is not asked here; FirstHitInNode fills in the object, id and user
// value.
bool FirstHitInObject(S3DCollisionObject *object, const float p[3], Result &result, float r) {
  switch (object->kind) {
    case S3DCollisionObject::kTriangleMesh:
      return SphereInsideMesh(*object, p, r);
    case S3DCollisionObject::kNestedCollider: {
      NestedDescent descent(result, object);
      if (!descent.Allowed()) return false;
      const double local[3] = {p[0], p[1], p[2]};
      if (!object->nestedCollider->IsHitSphere(local, result, r + object->thickness)) return false;
      // The nested walk has just named its object in result.object. It is kept here before
      // FirstHitInNode writes the nesting object over it.
      result.innerObject = result.object;
      return true;
    }
    case S3DCollisionObject::kSphere: {
      const double dx = double{p[0]} - object->localCentre[0], dy = double{p[1]} - object->localCentre[1],
                   dz = double{p[2]} - object->localCentre[2];
      const double reach = double{object->localRadius} + r;
      // Compared as squares, so no root is needed, and touching counts: radii 2 and 0.5 with
      // centres 2.5 apart give 6.25 >= 6.25.
      return reach * reach >= dx * dx + dy * dy + dz * dz;
    }
    case S3DCollisionObject::kCube:
      return InsideCube(p, r);
    case S3DCollisionObject::kTubeList:
    case S3DCollisionObject::kTubeStrip:
      for (uint64_t i = 0; i < object->primitiveCount; ++i) {
        const float *a, *b;
        SegmentOf(*object, i, a, b);
        // The thickness goes to the query's radius, so the tube can be tested as a bare segment.
        // The first one touched settles the answer.
        if (S3DCollision::SegmentTouchesSphere(a, b, p, r + object->thickness)) return true;
      }
      return false;
    case S3DCollisionObject::kPointSpheres: {
      const float reach = r + object->thickness;
      for (uint64_t i = 0; i < object->primitiveCount; ++i) {
        float d[3];
        Sub3(p, VertexOf(*object, i), d);
        if (Dot3(d, d) <= reach * reach) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Point and normal are in the object's space and are stored twice. ObjectContactToParent later
// carries the world pair outward and leaves point and normal as they are.
void RecordShapeContact(Result &result, S3DCollisionObject *object, const float point[3], const float normal[3],
                        uint64_t index) {
  Copy3(point, result.point);
  Copy3(point, result.worldPoint);
  Copy3(normal, result.normal);
  Copy3(normal, result.worldNormal);
  result.index = index;
  result.object = result.innerObject = object;
  result.triangleBlock = nullptr;
}

// The unit direction from `from` to p; (0, 0, 1) when they (nearly) coincide.
void DirectionFrom(const float from[3], const float p[3], float n[3]) {
  Sub3(p, from, n);
  const float length = Length3(n);
  if (length <= 1e-7f) {
    n[0] = n[1] = 0.0f, n[2] = 1.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) n[i] /= length;
}

// rows-of-four m times rows-of-four r (its fourth column carried as a vector).
void ComposeFrame(const float m[12], float r[12]) {
  // r is both input and output, and each new row reads all the old rows, so the product is built
  // aside. The fourth column of m is not added in; translations travel separately.
  float out[12];
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 4; ++c) out[4 * i + c] = m[4 * i] * r[c] + m[4 * i + 1] * r[4 + c] + m[4 * i + 2] * r[8 + c];
  for (int i = 0; i < 12; ++i) r[i] = out[i];
}

}  // namespace

// s is how far p lies along the segment, measured from a, and it picks what is nearest: the line
// between the ends, b, or a. With a = (0, 0, 0), b = (4, 0, 0), p = (1, 2, 0) and r = 2: u = 5, s
// = 1, and 5 - 1 = 4 is within r * r = 4, so they touch.
bool S3DCollision::SegmentTouchesSphere(const float a[3], const float b[3], const float p[3], float r) {
  float ab[3], ap[3];
  Sub3(b, a, ab);
  Sub3(p, a, ap);
  const float length = Length3(ab);
  const float u = Dot3(ap, ap);
  // A segment of no length is treated as the point a; dividing by its length would fail.
  if (length <= 1e-8f) return r * r >= u;
  const float s = Dot3(ab, ap) / length;
  if (s >= 0.0f) {
    if (s <= length) return r * r >= u - s * s;
    float bp[3];
    Sub3(p, b, bp);
    // The strict first test settles far points cheaply. It also makes a bare touch straight beyond
    // the end a miss: length 4, r = 1 and p at 5 along the axis give 5 < 5, which is false.
    return s < r + length && r * r >= Dot3(bp, bp);
  }
  return s > -r && r >= std::sqrt(u);
}

// The same three regions as in SegmentTouchesSphere, but the nearest point is kept as base and the
// normal runs from it to p. The result is written before any filter is asked, so the caller must
// ask afterwards and set the index and object itself.
bool S3DCollision::SphereSegmentContact(const float a[3], const float b[3], const float p[3], Result &result,
                                        float r) {
  float ab[3], d[3], base[3], n[3];
  Sub3(b, a, ab);
  Sub3(p, a, d);
  const float length = Length3(ab);
  const float m = Dot3(d, d);
  if (length <= 1e-8f) {
    if (!(r * r >= m)) return false;
    Copy3(a, base);
    Copy3(d, n);
  } else {
    const float s = Dot3(ab, d) / length;
    if (s < 0.0f) {
      if (!(s > -r && r >= std::sqrt(m))) return false;
      Copy3(a, base);
      Copy3(d, n);
    } else if (s <= length) {
      if (!(r * r >= m - s * s)) return false;
      for (int i = 0; i < 3; ++i) base[i] = a[i] + ab[i] * s / length;
      Sub3(p, base, n);
    } else {
      float bp[3];
      Sub3(p, b, bp);
      if (!(s < r + length && r * r >= Dot3(bp, bp))) return false;
      Copy3(b, base);
      Copy3(bp, n);
    }
  }
  Normalise3(n);
  // The contact lies r out from the axis, and r includes the tube's thickness when
  // SphereHitInObject calls. For a = (0, 0, 0), b = (4, 0, 0), p = (1, 1, 0), r = 2 the base is
  // (1, 0, 0), the normal (0, 1, 0) and the point (1, 2, 0).
  for (int i = 0; i < 3; ++i) result.point[i] = result.worldPoint[i] = base[i] + r * n[i];
  Copy3(n, result.normal);
  Copy3(n, result.worldNormal);
  result.index = 0;
  result.triangleBlock = nullptr;
  return true;
}

// Takes the first contact the filter accepts, in storage order, not the deepest. first is the tube
// segment or point to start from; the other kinds handled here do not use it. The contact is left
// in the object's own space for the caller to convert.
bool S3DCollision::SphereHitInObject(S3DCollisionObject *object, const float p[3], Result &result, uint64_t first,
                                     float r) {
  switch (object->kind) {
    case S3DCollisionObject::kTriangleMesh:
      return SphereTouchesTriangles(object, p, result, r);
    case S3DCollisionObject::kNestedCollider: {
      NestedDescent descent(result, object);
      if (!descent.Allowed()) return false;
      const double local[3] = {p[0], p[1], p[2]};
      if (!object->nestedCollider->HitTestSphere(local, result, r)) return false;
      // innerObject still names the object met inside, while object and userValue now speak for
      // the nesting one. The nested query's world fields are in this object's local space, just
      // what ObjectContactToParent expects.
      result.object = object;
      result.userValue = object->userValue;
      return true;
    }
    case S3DCollisionObject::kSphere: {
      const float *c = object->localCentre;
      const float big = object->localRadius;
      float d[3];
      Sub3(p, c, d);
      if (!(Dot3(d, d) <= (r + big) * (r + big))) return false;
      float n[3], point[3];
      DirectionFrom(c, p, n);
      // The point lies on the object's own surface, not on the query sphere: radius 2 around the
      // origin and p = (2.3, 0, 0) give (2, 0, 0).
      for (int i = 0; i < 3; ++i) point[i] = c[i] + big * n[i];
      if (AskFilter(result, point, n, object, 0) != 0) return false;
      RecordShapeContact(result, object, point, n, 0);
      return true;
    }
    case S3DCollisionObject::kCube: {
      if (!InsideCube(p, r)) return false;
      float n[3];
      CubeFaceNormal(p, n);
      // The result is partly filled before the filter is asked, so a refusal leaves this object in
      // it; HitTestSphere clears that if the whole query misses.
      Copy3(n, result.normal);
      Copy3(n, result.worldNormal);
      result.index = 0;
      result.object = result.innerObject = object;
      result.triangleBlock = nullptr;
      if (AskFilter(result, p, n, object, 0) != 0) return false;
      // The contact point of a cube is the centre of the query sphere itself, not its projection
      // onto the face.
      Copy3(p, result.point);
      Copy3(p, result.worldPoint);
      return true;
    }
    case S3DCollisionObject::kTubeList:
    case S3DCollisionObject::kTubeStrip:
      for (uint64_t i = first; i < object->primitiveCount; ++i) {
        const float *a, *b;
        SegmentOf(*object, i, a, b);
        if (!SphereSegmentContact(a, b, p, result, r + object->thickness)) continue;
        // The filter sees the contact in the object's space. An answer of 0 accepts it, 2 gives up
        // on this object, and any other moves on to the next segment. The tree walk continues in
        // either case of refusal.
        const int answer = AskFilter(result, result.point, result.normal, object, 0);
        if (answer == 0) {
          result.index = i;
          result.object = result.innerObject = object;
          return true;
        }
        if (answer == 2) return false;
      }
      return false;
    case S3DCollisionObject::kPointSpheres: {
      const float reach = r + object->thickness;
      for (uint64_t i = first; i < object->primitiveCount; ++i) {
        const float *v = VertexOf(*object, i);
        float d[3];
        Sub3(p, v, d);
        if (!(Dot3(d, d) <= reach * reach)) continue;
        // A vertex at the centre gives no direction: the one a sphere's centre gives.
        float n[3], point[3];
        DirectionFrom(v, p, n);
        // The point is placed at the combined radius from the vertex, as it is for tubes.
        for (int k = 0; k < 3; ++k) point[k] = v[k] + reach * n[k];
        const int answer = AskFilter(result, point, n, object, 0);
        if (answer == 0) {
          RecordShapeContact(result, object, point, n, i);
          return true;
        }
        if (answer == 2) return false;
      }
      return false;
    }
    default:
      return false;
  }
}

// Carries the world point, world normal, hit frame and hit translation one level outward. Frame
// and translation are composed onto what they hold, so it must run once for each level and their
// values on entry matter.
void S3DCollision::ObjectContactToParent(Result &result, const S3DCollisionObject *object) {
  float *t = result.hitTranslation;
  if (const S3DRenderBuffer::Primitive *record = RecordOf(*object)) {
    const S3DRenderBuffer::TransformationSnapshot *snapshot = record->snapshot;
    // Without a snapshot there is no placement to apply, and the contact stays in the object's
    // space.
    if (snapshot == nullptr) return;
    const double *R = snapshot->matrix;
    const double *t0 = snapshot->position;
    auto turn = [R](const float v[3], double out[3]) {
      for (int i = 0; i < 3; ++i) out[i] = R[3 * i] * v[0] + R[3 * i + 1] * v[1] + R[3 * i + 2] * v[2];
    };
    // The turned vectors are held in double until the position has been added, and are rounded to
    // float once at the end.
    double n[3], ht[3], wp[3];
    turn(result.worldNormal, n);
    turn(t, ht);
    turn(result.worldPoint, wp);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i) {
      // A normal of zero length is passed on unchanged, since dividing by it would give NaN.
      result.worldNormal[i] = static_cast<float>(length > 0 ? n[i] / length : n[i]);
      t[i] = static_cast<float>(ht[i] + t0[i]);
      result.worldPoint[i] = static_cast<float>(wp[i] + t0[i]);
    }
    float *f = result.hitFrame;
    float out[12];
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c)
        out[4 * i + c] = static_cast<float>(R[3 * i] * f[c] + R[3 * i + 1] * f[4 + c] + R[3 * i + 2] * f[8 + c]);
      out[4 * i + 3] = 0.0f;
    }
    for (int i = 0; i < 12; ++i) f[i] = out[i];
    return;
  }
  const float *M = object->matrix;
  const double *T = object->translation;
  Rotate3(M, t, t);
  float wp[3];
  Rotate3(M, result.worldPoint, wp);
  for (int i = 0; i < 3; ++i) result.worldPoint[i] = static_cast<float>(wp[i] + T[i]);
  if (object->uniform) {
    Rotate3(M, result.worldNormal, result.worldNormal);
    Normalise3(result.worldNormal);
  } else {
    // A scale of its own along each axis: the normal turns as the two tangents do.
    MGLMatrix3x4 frame = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    S3DMeshShaper::RotateToDirection(frame, result.worldNormal);
    const float c1[3] = {frame.m[0][0], frame.m[1][0], frame.m[2][0]};
    const float c2[3] = {frame.m[0][1], frame.m[1][1], frame.m[2][1]};
    float m1[3], m2[3];
    Rotate3(M, c1, m1);
    Rotate3(M, c2, m2);
    Cross3(m1, m2, result.worldNormal);
    Normalise3(result.worldNormal);
  }
  ComposeFrame(M, result.hitFrame);
  // The offset was turned by the matrix above and the object's own translation is added
  // afterwards; the other way round, that translation would be turned too.
  for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(t[i] + T[i]);
}

// Stops at the first overlapping object in walk order, which need not be the nearest. The root's
// own sphere is not tested, whereas a child's is tested before it is pushed, so subtrees out of
// reach cost nothing more.
bool S3DCollision::FirstHitInNode(const Node *root, const double point[3], Result &result, float radius) {
  NodeStack pending;
  pending.Push(root);
  while (!pending.Empty()) {
    const Node *node = pending.Pop();
    S3DCollisionObject *object = node->object;
    if (object != nullptr && result.IsCandidate(object->classWord, object->userData, object)) {
      float p[3], d[3];
      ToLocal(*object, point, p);
      // The radius has to follow the point into the object's space: with a scale of 0.5, a radius
      // of 2 becomes 1.
      const float r = object->scale * radius;
      Sub3(p, object->localCentre, d);
      const float reach = object->localRadius + r;
      // The object's bounding sphere is checked first, to spare the walk over its primitives.
      if (reach * reach >= Dot3(d, d) && FirstHitInObject(object, p, result, r)) {
        // Written after the object test because a nested walk has put its own values in these
        // fields. Here the id is that of the object in this set, even for a nested hit.
        result.userValue = object->userValue;
        result.id = object->id;
        result.object = object;
        result.triangleBlock = nullptr;
        return true;
      }
    }
    // The right child waits below the left one: the left subtree is walked first.
    for (const Node *child : {node->right, node->left}) {
      // A missing child must be skipped before its centre is read.
      if (child == nullptr) continue;
      const double dx = child->centre[0] - point[0], dy = child->centre[1] - point[1],
                   dz = child->centre[2] - point[2];
      const double reach = child->radius + radius;
      if (reach * reach >= dx * dx + dy * dy + dz * dz) pending.Push(child);
    }
  }
  return false;
}

// The same walk as FirstHitInNode, but the object has to yield a contact that the filter accepts;
// after a refusal the walk goes on.
bool S3DCollision::SphereHitInNode(const Node *root, const double point[3], Result &result, float radius) {
  NodeStack pending;
  pending.Push(root);
  while (!pending.Empty()) {
    const Node *node = pending.Pop();
    S3DCollisionObject *object = node->object;
    if (object != nullptr && result.IsCandidate(object->classWord, object->userData, object)) {
      float p[3], d[3];
      ToLocal(*object, point, p);
      const float r = object->scale * radius;
      Sub3(p, object->localCentre, d);
      const float reach = object->localRadius + r;
      if (reach * reach >= Dot3(d, d) && SphereHitInObject(object, p, result, 0, r)) {
        // Runs once per accepted hit in this set. A nested query has already done the same for the
        // levels inside, so each set adds just its own step.
        ObjectContactToParent(result, object);
        result.id = object->id;
        return true;
      }
    }
    for (const Node *child : {node->right, node->left}) {
      if (child == nullptr) continue;
      const double dx = child->centre[0] - point[0], dy = child->centre[1] - point[1],
                   dz = child->centre[2] - point[2];
      const double reach = child->radius + radius;
      if (reach * reach >= dx * dx + dy * dy + dz * dz) pending.Push(child);
    }
  }
  return false;
}

bool S3DCollision::IsHitSphere(const double point[3], Result &result, float radius) {
  if (root_ != nullptr && FirstHitInNode(root_, point, result, radius)) return true;
  // The object is cleared on a miss, so nothing left from a nested walk or an earlier query can be
  // taken for a hit.
  result.object = nullptr;
  result.triangleBlock = nullptr;
  return false;
}

bool S3DCollision::HitTestSphere(const double point[3], Result &result, float radius) {
  if (root_ != nullptr && SphereHitInNode(root_, point, result, radius)) {
    result.userValue = result.object->userValue;
    // Replaces the id set during the walk: for a nested hit it is the innermost object's, while
    // the user value stays that of the object in this set.
    result.id = result.innerObject != nullptr ? result.innerObject->id : result.object->id;
    return true;
  }
  result.object = nullptr;
  result.triangleBlock = nullptr;
  return false;
}

// Starts at the given object and follows the result's links outward, putting each object's
// placement in front of the product so far. The user data, user value and object returned are
// those of the last object reached. With a null object the frame is the identity and those fields
// stay empty.
void S3DCollision::GetHitObjectFrame(HitObjectFrame &out, const Result &result, const S3DCollisionObject *object) {
  float frame[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  double translation[3] = {0, 0, 0};
  out.userData = nullptr;
  out.userValue = 0;
  out.object = nullptr;
  const S3DCollider::HitFrameLink *link = result.frameLink;
  // The chain is as long as the nesting was deep; the bound keeps a damaged chain finite.
  for (int32_t level = 0; object != nullptr && level <= kMaxNestedDepth; ++level) {
    // The identity remains in force for an object whose render record has no snapshot, so such a
    // level changes nothing.
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
    if (const S3DRenderBuffer::Primitive *record = RecordOf(*object)) {
      if (const S3DRenderBuffer::TransformationSnapshot *snapshot = record->snapshot) {
        for (int i = 0; i < 9; ++i) R[i] = snapshot->matrix[i];
        for (int i = 0; i < 3; ++i) t[i] = snapshot->position[i];
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) R[3 * i + c] = object->matrix[4 * i + c];
        t[i] = object->translation[i];
      }
    }
    float composed[12];
    double moved[3];
    for (int i = 0; i < 3; ++i) {
      for (int c = 0; c < 3; ++c)
        composed[4 * i + c] =
            static_cast<float>(R[3 * i] * frame[c] + R[3 * i + 1] * frame[4 + c] + R[3 * i + 2] * frame[8 + c]);
      composed[4 * i + 3] = 0.0f;
      // The offset gathered so far is turned and scaled by this level before its own is added: an
      // inner (1, 0, 0) under a scale of 2 and a translation of (10, 0, 0) becomes (12, 0, 0).
      moved[i] = R[3 * i] * translation[0] + R[3 * i + 1] * translation[1] + R[3 * i + 2] * translation[2] + t[i];
    }
    for (int i = 0; i < 12; ++i) frame[i] = composed[i];
    for (int i = 0; i < 3; ++i) translation[i] = moved[i];
    out.userData = object->userData;
    out.userValue = object->userValue;
    out.object = const_cast<S3DCollisionObject *>(object);
    // Tested after the object's data has been copied, so the end of the chain is itself reported.
    if (link == nullptr) break;
    object = link->object;
    link = link->previous;
  }
  for (int i = 0; i < 12; ++i) out.frame[i] = frame[i];
  // Rounded to float only here, so large offsets that cancel between levels keep their precision.
  for (int i = 0; i < 3; ++i) out.translation[i] = static_cast<float>(translation[i]);
  out.spare = 0.0f;
}

}  // namespace MovenaGL
