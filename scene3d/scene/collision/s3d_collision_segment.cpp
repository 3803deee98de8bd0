// The segment query of a collision set: a sphere swept from a start to an end point, the
// nearest contact within the result's distance. Every hit lowers the distance, so the rest of
// the tree is searched only nearer.
#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_walk.h"

namespace MovenaGL {

using namespace collision_walk;

namespace {

using Result = S3DCollider::Result;

// The contact goes into the object's own fields and the world fields alike: SegmentHitInNode later
// turns worldNormal outward and HitTestSegment rebuilds worldPoint. The object is left to the
// caller, and so is an index other than 0.
void RecordRayContact(Result &result, const float point[3], const float normal[3]) {
  Copy3(point, result.point);
  Copy3(point, result.worldPoint);
  Copy3(normal, result.normal);
  Copy3(normal, result.worldNormal);
  result.index = 0;
  result.triangleBlock = nullptr;
}

// The swept sphere against the box [-1 - r, 1 + r]^3 whose faces lie at +-1.
bool SegmentHitsCube(S3DCollisionObject *object, const float s[3], const float u[3], float length, Result &result,
                     float r) {
  const float reach = 1.0f + r;
  // A start already within the grown box is a contact at distance 0, with the start as its point
  // and the dominant axis as its normal: s = (0.2, -0.9, 0.5) gives n = (0, -1, 0). If the filter
  // refuses it, the face tests below still run.
  if (std::fabs(s[0]) <= reach && std::fabs(s[1]) <= reach && std::fabs(s[2]) <= reach) {
    const float x = std::fabs(s[0]), y = std::fabs(s[1]), z = std::fabs(s[2]);
    const int axis = z >= y && z >= x ? 2 : y >= x ? 1 : 0;
    float n[3] = {0, 0, 0};
    n[axis] = s[axis] >= 0.0f ? 1.0f : -1.0f;
    if (AskFilter(result, s, n, object, 0) == 0) {
      RecordRayContact(result, s, n);
      result.distance = 0.0f;
      result.object = result.innerObject = object;
      return true;
    }
  }
  // The comparison is negated so that a NaN length is turned away too; the other tests of this
  // form do the same.
  if (!(length >= 1e-8f)) return false;
  const float limit = result.distance;
  float t[3], face[3];
  bool valid[3];
  for (int a = 0; a < 3; ++a) {
    // An axis without a usable crossing keeps a time past the limit, so a crossing that passed the
    // range test below, which is under the limit, wins the comparison.
    t[a] = limit + 1.0f;
    valid[a] = false;
    // The face on the start's side of this axis. With s[a] = 3 and u[a] = -1 the crossing is at (1
    // - 3) / -1 = 2; with u[a] = +1 it comes out as -2 and is dropped.
    face[a] = s[a] > 0.0f ? 1.0f : -1.0f;
    if (!(std::fabs(u[a]) > 1e-8f)) continue;
    const float ta = (face[a] - s[a]) / u[a];
    if (!(ta > 0.0f && ta < length && ta < limit)) continue;
    t[a] = ta;
    valid[a] = true;
    for (int b = 0; b < 3; ++b) {
      if (b == a) continue;
      const float at = s[b] + u[b] * ta;
      if (!(at >= -reach && at <= reach)) valid[a] = false;
    }
  }
  // Ties: y before x, z before y and x.
  int best = 2;
  if (t[1] < t[best]) best = 1;
  if (t[0] < t[best]) best = 0;
  if (!valid[best]) return false;
  float n[3] = {0, 0, 0}, point[3];
  n[best] = face[best];
  for (int i = 0; i < 3; ++i) point[i] = s[i] + u[i] * t[best];
  if (AskFilter(result, point, n, object, 0) != 0) return false;
  RecordRayContact(result, point, n);
  result.distance = t[best];
  result.object = result.innerObject = object;
  return true;
}

// Everything here is in the object's own space: s, the unit direction u, length, r and also
// result.distance, which SegmentHitInNode converts before the call and converts back or restores
// after it.
bool SegmentHitInObject(S3DCollisionObject *object, const float s[3], const float u[3], float length,
                        Result &result, float r) {
  switch (object->kind) {
    case S3DCollisionObject::kTriangleMesh:
      return S3DCollision::SegmentCrossesTriangles(object, s, u, length, result, r);
    case S3DCollisionObject::kNestedCollider: {
      NestedDescent descent(result, object);
      if (!descent.Allowed()) return false;
      const double start[3] = {s[0], s[1], s[2]};
      // The nested set gets the sweep cut off at the current distance: s = (0, 0, 0), u = (1, 0,
      // 0) and a distance of 5 end at (5, 0, 0). Its space is this object's local space, so the
      // distance it returns needs no conversion here.
      const double end[3] = {double{s[0]} + double{u[0]} * result.distance,
                             double{s[1]} + double{u[1]} * result.distance,
                             double{s[2]} + double{u[2]} * result.distance};
      if (!object->nestedCollider->HitTestSegment(start, end, result, r)) return false;
      // The nested query has named its own object and user value. Both are replaced by those of
      // the nesting object, while innerObject keeps pointing at the object that was really met.
      result.object = object;
      result.userValue = object->userValue;
      return true;
    }
    case S3DCollisionObject::kSphere:
      if (!(length > 1e-8f)) return false;
      // A sphere of radius r swept against one of radius R is a ray against radius R + r, so 2 and
      // 0.5 are tested as 2.5. Tubes and points add their thickness in the same way.
      if (S3DCollision::RaySphere(length, object, s, u, object->localCentre, result, object->localRadius + r) != 1)
        return false;
      result.object = result.innerObject = object;
      return true;
    case S3DCollisionObject::kCube:
      return SegmentHitsCube(object, s, u, length, result, r);
    case S3DCollisionObject::kTubeList:
    case S3DCollisionObject::kTubeStrip: {
      if (!(length > 1e-8f)) return false;
      bool hit = false;
      // The scan goes on after a hit because a later segment may be nearer; each hit has lowered
      // result.distance, so a farther one is refused by RaySphere.
      for (uint64_t i = 0; i < object->primitiveCount; ++i) {
        const float *a, *b;
        SegmentOf(*object, i, a, b);
        const int32_t answer = S3DCollision::RayCapsule(length, object, s, u, a, b, result, r + object->thickness);
        // An answer of 2 ends the scan of this object, but a hit accepted earlier still stands.
        if (answer == 2) break;
        if (answer == 1) {
          // Set after the call, since recording the contact has reset the index to 0.
          result.index = i;
          result.object = result.innerObject = object;
          hit = true;
        }
      }
      return hit;
    }
    case S3DCollisionObject::kPointSpheres: {
      if (!(length > 1e-8f)) return false;
      bool hit = false;
      for (uint64_t i = 0; i < object->primitiveCount; ++i) {
        const int32_t answer =
            S3DCollision::RaySphere(length, object, s, u, VertexOf(*object, i), result, r + object->thickness);
        if (answer == 2) break;
        if (answer == 1) {
          result.object = result.innerObject = object;
          hit = true;
        }
      }
      return hit;
    }
    default:
      return false;
  }
}

}  // namespace

// Returns 0 for a miss or a refused contact, 1 for a recorded one and 2 when the filter wants the
// scan ended. It needs u to be of unit length. For s = (0, 0, 0), u = (1, 0, 0), c = (5, 3, 0) and
// radius 5: p = 5, the ray passes the centre at m = 3, half the chord is h = 4, so t = 1 and the
// normal is (-0.8, -0.6, 0).
int32_t S3DCollision::RaySphere(double length, S3DCollisionObject *object, const float s[3], const float u[3],
                                const float c[3], Result &result, float radius) {
  float d[3];
  Sub3(c, s, d);
  const float g = Length3(d);
  // With the start on the centre there is no direction to take a normal from, so the x axis stands
  // in.
  if (g <= 1e-8f) {
    const float n[3] = {1, 0, 0};
    const int answer = AskFilter(result, s, n, object, 0);
    if (answer == 0) {
      RecordRayContact(result, s, n);
      return 1;
    }
    if (answer == 2) return 2;
  }
  const float p = Dot3(d, u);
  float point[3];
  float t;
  if (p >= 0.0f) {
    float k[3], km[3];
    for (int i = 0; i < 3; ++i) k[i] = s[i] + u[i] * p;
    Sub3(k, c, km);
    const float m = Length3(km);
    if (!(m <= radius)) return 0;
    // m is no larger than radius here, so the root is taken of a value that is not negative.
    const double h = std::sqrt(double{radius} * radius - double{m} * m);
    t = static_cast<float>(p - h);
    if (t > length || t > result.distance) return 0;
    // The start is already inside the sphere: it becomes the contact point itself, while t keeps
    // its zero or negative value.
    if (t <= 0.0f) {
      Copy3(s, point);
    } else {
      for (int i = 0; i < 3; ++i) point[i] = static_cast<float>(k[i] - u[i] * h);
    }
  } else {
    // The centre lies behind the start, so the sweep moves away from it and can touch only if the
    // start is already within the radius.
    if (!(g <= radius)) return 0;
    Copy3(s, point);
    t = p;
  }
  float n[3];
  Sub3(point, c, n);
  Normalise3(n);
  const int answer = AskFilter(result, point, n, object, 0);
  if (answer != 0) return answer == 2 ? 2 : 0;
  RecordRayContact(result, point, n);
  result.distance = t;
  return 1;
}

// The tube is tried as up to three spheres: one at the point of its axis line nearest to the ray,
// then one at each end. For s = (0, 0, 0), u = (1, 0, 0), a = (2, -1, 1), b = (4, 1, 1) the slope
// k is 1, along is 3, off is 1 and the nearest point is (3, 0, 1).
int32_t S3DCollision::RayCapsule(double length, S3DCollisionObject *object, const float s[3], const float u[3],
                                 const float a[3], const float b[3], Result &result, float radius) {
  float w[3], c[3], as[3], bs[3];
  Sub3(b, a, w);
  Cross3(u, w, c);
  Sub3(a, s, as);
  Sub3(b, s, bs);
  const float pa = Dot3(u, as), pb = Dot3(u, bs);
  const float cl = Length3(c);
  // The cross product vanishes when the ray runs parallel to the tube or when a and b coincide;
  // then there is no common perpendicular and the ends alone are tried.
  if (cl >= 1e-7f) {
    float m[3], chat[3];
    Cross3(c, u, m);
    Normalise3(m);
    for (int i = 0; i < 3; ++i) chat[i] = c[i] / cl;
    float along = pa;
    // When both ends lie equally far along the ray, the slope would divide by zero, and pa is
    // already the answer.
    if (std::fabs(pb - pa) > 1e-7f) {
      const float ka = Dot3(m, as), kb = Dot3(m, bs);
      const float k = (kb - ka) / (pb - pa);
      if (std::fabs(k) > 1e-7f) along = -(ka - pa * k) / k;
    }
    if (along >= 0.0f && along <= length) {
      const float off = Dot3(chat, as);
      float nearest[3];
      for (int i = 0; i < 3; ++i) nearest[i] = s[i] + u[i] * along + chat[i] * off;
      const int32_t answer = RaySphere(length, object, s, u, nearest, result, radius);
      if (answer != 0) return answer;
    }
  }
  const int32_t answer = RaySphere(length, object, s, u, a, result, radius);
  if (answer != 0) return answer;
  return RaySphere(length, object, s, u, b, result, radius);
}

// result.distance is in the set's units whenever a node is taken from the stack. Any node may
// carry an object, not just a leaf, so the object is tested first and the children are pushed
// afterwards.
bool S3DCollision::SegmentHitInNode(const Node *root, const double start[3], const double end[3],
                                    const double direction[3], Result &result, double length, double inverseLength,
                                    float radius) {
  bool hit = false;
  NodeStack pending;
  pending.Push(root);
  while (!pending.Empty()) {
    const Node *node = pending.Pop();
    // A child is taken when the sweep within the current distance can reach its sphere; the
    // test runs as it leaves the stack, so hits found meanwhile narrow it.
    {
      const double c[3] = {node->centre[0] - start[0], node->centre[1] - start[1], node->centre[2] - start[2]};
      const double p = direction[0] * c[0] + direction[1] * c[1] + direction[2] * c[2];
      const double reach = double{radius} + node->radius;
      if (node != root && !(-reach <= p && p <= double{result.distance} + reach &&
                            c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - p * p <= reach * reach))
        continue;
    }
    S3DCollisionObject *object = node->object;
    if (object != nullptr && result.IsCandidate(object->classWord, object->userData, object)) {
      // Both ends are brought over and then subtracted, so direction and length come out right
      // even when the object is scaled differently along each axis.
      float s[3], e[3], delta[3];
      ToLocal(*object, start, s);
      ToLocal(*object, end, e);
      Sub3(e, s, delta);
      // Squared in double: a float square overflows past about 1.8e19 (a far picking ray).
      const float ell = static_cast<float>(std::sqrt(double{delta[0]} * delta[0] + double{delta[1]} * delta[1] +
                                                     double{delta[2]} * delta[2]));
      if (ell > 0.0f && std::isfinite(ell)) {
        float u[3];
        for (int i = 0; i < 3; ++i) u[i] = delta[i] / ell;
        const float saved = result.distance;
        // Distances along one line scale by ell / length. With length 10, ell 20 and a saved
        // distance of 4, the object is searched up to 8, and a hit at 6 goes back as 6 * 10 / 20 =
        // 3.
        result.distance = static_cast<float>(double{saved} * ell * inverseLength);
        const float r = object->scale * radius;
        const float big = object->localRadius + r;
        float c[3];
        Sub3(object->localCentre, s, c);
        const float p = Dot3(u, c);
        const bool reached = -big <= p && p <= result.distance + big && Dot3(c, c) - p * p <= big * big;
        if (!reached || !SegmentHitInObject(object, s, u, ell, result, r)) {
          // The converted distance must not outlive the object, or the following nodes would be
          // compared in the wrong units.
          result.distance = saved;
        } else {
          hit = true;
          const float *M = object->matrix;
          float n[3];
          // A nested query leaves its normal in worldNormal, in the nested set's space, which is
          // this object's local space. Other kinds have it in normal.
          Copy3(object->kind == S3DCollisionObject::kNestedCollider ? result.worldNormal : result.normal, n);
          if (object->uniform) {
            Rotate3(M, n, result.worldNormal);
          } else {
            // Under uneven scale a normal can't simply be multiplied by the matrix. Scaled by (2,
            // 1, 1), the normal (1, 1, 0) must become a multiple of (1, 2, 0), not (2, 1, 0); the
            // cross product of two transformed tangents gives that.
            MGLMatrix3x4 frame = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
            S3DMeshShaper::RotateToDirection(frame, n);
            const float c1[3] = {frame.m[0][0], frame.m[1][0], frame.m[2][0]};
            const float c2[3] = {frame.m[0][1], frame.m[1][1], frame.m[2][1]};
            float m1[3], m2[3];
            Rotate3(M, c1, m1);
            Rotate3(M, c2, m2);
            Cross3(m1, m2, result.worldNormal);
          }
          Normalise3(result.worldNormal);
          result.distance = static_cast<float>(double{result.distance} * length / ell);
          float *f = result.hitFrame;
          float *t = result.hitTranslation;
          if (object->kind == S3DCollisionObject::kNestedCollider) {
            // The nested query has already filled the frame up to this object's space, so this
            // object's matrix goes in front. The product needs its own buffer because each row
            // reads all the old rows.
            float out[12];
            for (int i = 0; i < 3; ++i)
              for (int k = 0; k < 4; ++k)
                out[4 * i + k] = M[4 * i] * f[k] + M[4 * i + 1] * f[4 + k] + M[4 * i + 2] * f[8 + k];
            for (int i = 0; i < 12; ++i) f[i] = out[i];
            float moved[3];
            Rotate3(M, t, moved);
            for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(moved[i] + object->translation[i]);
          } else {
            for (int i = 0; i < 12; ++i) f[i] = M[i];
            for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(object->translation[i]);
          }
        }
      }
    }
    // The left child is pushed last and therefore walked first.
    pending.Push(node->right);
    pending.Push(node->left);
  }
  return hit;
}

// On entry result.distance is the farthest distance to accept. A false return doesn't clear the
// result's object, so callers must go by the return value.
bool S3DCollision::HitTestSegment(const double start[3], const double end[3], Result &result, float radius) {
  if (root_ == nullptr) return false;
  const double delta[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const double length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  if (!(length > 1e-8) || !std::isfinite(length)) return false;
  const double direction[3] = {delta[0] / length, delta[1] / length, delta[2] / length};
  if (!SegmentHitInNode(root_, start, end, direction, result, length, 1.0 / length, radius)) return false;
  double d[3] = {delta[0], delta[1], delta[2]};
  const double again = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (again > 0)
    for (double &x : d) x /= again;
  // The point is measured from the start in this set's space. After a nested query the outer one
  // writes it again in its own space, which is why SegmentHitInNode does not convert it.
  for (int i = 0; i < 3; ++i) result.worldPoint[i] = static_cast<float>(start[i] + d[i] * result.distance);
  Normalise3(result.worldNormal);
  const float *n = result.worldNormal;
  const double dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
  // The direction mirrored at the surface: d = (0.6, -0.8, 0) on n = (0, 1, 0) gives dn = -0.8 and
  // (0.6, 0.8, 0).
  for (int i = 0; i < 3; ++i) result.reflected[i] = static_cast<float>(d[i] - 2 * dn * n[i]);
  result.userValue = result.object->userValue;
  // The user value comes from the object in this set, the id from the innermost object met.
  result.id = result.innerObject != nullptr ? result.innerObject->id : result.object->id;
  return true;
}

}  // namespace MovenaGL
