// Crossing the edges of one operand with the other's surface: the collision set's segment
// test reports every triangle an edge crosses, each crossing becomes a cut point on the
// crossed face and on the faces of the edge, and the points are linked into chains that
// follow the crossing line over each face.
#include <algorithm>
#include <cmath>

#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_object.h"

namespace MovenaGL {

namespace {

using Editor = S3DBooleanMeshEditor;
using CutPoint = Editor::CutPoint;
using CutChain = Editor::CutChain;

// The pointer reaches x, y and z as consecutive floats inside merged.positions, so it goes stale
// when that array is reallocated.
const float *PositionOf(const Editor::MeshWorkBuffer &buffer, uint64_t vertex) {
  return &buffer.merged.positions[vertex].x;
}

// Weights of corners 1 and 2 of triangle (p0, p1, p2) at P.
void Barycentric(const float p0[3], const float p1[3], const float p2[3], const float P[3], float &u, float &v) {
  // Each weight is the area of a sub-triangle over the area of the whole, both measured along the
  // unnormalised normal n. With p0 = (0,0,0), p1 = (4,0,0), p2 = (0,4,0) and P = (1,2,0), n is
  // (0,0,16) and nn is 256, so u = 4 * 16 / 256 = 0.25 and v = 8 * 16 / 256 = 0.5, which leaves
  // 0.25 for corner 0.
  double e1[3], e2[3], ep[3];
  for (int i = 0; i < 3; ++i) {
    e1[i] = double{p1[i]} - p0[i];
    e2[i] = double{p2[i]} - p0[i];
    ep[i] = double{P[i]} - p0[i];
  }
  auto cross = [](const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  double n[3], a[3], b[3];
  cross(e1, e2, n);
  const double nn = dot(n, n);
  // A triangle without area has n = 0; skipping the division makes both weights 0 there instead of
  // NaN.
  const double w = nn >= 1e-8 ? 1.0 / nn : 1.0;
  cross(ep, e2, a);
  cross(e1, ep, b);
  u = static_cast<float>(dot(a, n) * w);
  v = static_cast<float>(dot(b, n) * w);
}

// The face >= 0 test keeps -1 from matching the empty slot of an edge that has only one face.
bool HasFace(const int64_t *faces, int64_t face) {
  return faces != nullptr && face >= 0 && (faces[0] == face || faces[1] == face);
}

// A lone edge point can still be continued, while an edge point at the end of a longer chain
// closes that end. The matching below uses this test to tell the two apart.
bool IsOnlyPoint(const CutChain &chain, const CutPoint *x) { return chain.head == x && chain.tail == x; }

// Relinks the points in place and swaps the two ends; the chain's own link to the next chain is
// untouched. An empty chain stays empty.
void Reverse(CutChain &chain) {
  CutPoint *previous = nullptr;
  CutPoint *p = chain.head;
  chain.tail = p;
  while (p != nullptr) {
    CutPoint *next = p->next;
    p->next = previous;
    previous = p;
    p = next;
  }
  chain.head = previous;
}

// What the segment test's filter collects for one edge.
struct HitContext {
  std::vector<Editor::SegmentHit> *hits;
  double start[3];
  uint64_t limit;
  bool overflow;
};

// Turns a crossing from the object's space into that of merged.positions and files it by distance
// from the edge's start. IntersectEdge depends on that order to read the first and last crossing
// and to compare neighbours. A hit without a buffer or with a face number out of range is ignored.
int CollectHit(S3DCollider::Result &result, const float point[3], const float normal[3],
               S3DCollisionObject *object, uint64_t index) {
  auto *context = static_cast<HitContext *>(result.filterContext);
  auto *buffer = static_cast<Editor::MeshWorkBuffer *>(object->userData);
  if (buffer == nullptr || index >= buffer->FaceCount()) return 1;
  if (context->hits->size() >= context->limit) {
    context->overflow = true;
    return 2;
  }
  Editor::SegmentHit hit{};
  const float *m = object->matrix;
  double d2 = 0;
  for (int i = 0; i < 3; ++i) {
    hit.point[i] = static_cast<float>(m[4 * i] * point[0] + m[4 * i + 1] * point[1] + m[4 * i + 2] * point[2] +
                                      object->translation[i]);
    // A direction takes the matrix without the translation. Later only the sign of its product
    // with the edge's direction counts, so its length does not matter.
    hit.normal[i] = m[4 * i] * normal[0] + m[4 * i + 1] * normal[1] + m[4 * i + 2] * normal[2];
    const double d = hit.point[i] - context->start[i];
    d2 += d * d;
  }
  hit.distance = std::sqrt(d2);
  hit.buffer = buffer;
  hit.face = index;
  const uint32_t *c = &buffer->merged.indices[3 * index];
  Barycentric(PositionOf(*buffer, c[0]), PositionOf(*buffer, c[1]), PositionOf(*buffer, c[2]), hit.point, hit.u,
              hit.v);
  // Equal distances keep the order they were found in.
  std::vector<Editor::SegmentHit> &hits = *context->hits;
  auto at = std::upper_bound(hits.begin(), hits.end(), hit.distance,
                             [](double d, const Editor::SegmentHit &h) { return d < h.distance; });
  hits.insert(at, hit);
  return 1;  // refused, so the test goes on to every other crossing
}

// How far inside its face a hit lies: its smallest barycentric weight.
float Inwardness(const Editor::SegmentHit &hit) { return std::min({hit.u, hit.v, 1.0f - hit.u - hit.v}); }

// Compares vertex numbers, not positions: two vertices at the same place with different numbers do
// not count as shared.
bool SharesCorner(const Editor::MeshWorkBuffer &buffer, uint64_t a, uint64_t b) {
  const uint32_t *x = &buffer.merged.indices[3 * a];
  const uint32_t *y = &buffer.merged.indices[3 * b];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      if (x[i] == y[k]) return true;
  return false;
}

// Edge k runs from corner k to corner (k + 1) % 3, in either direction. For corners (7, 9, 4) the
// vertices 4 and 7 give 2. The number becomes the kind of an edge cut point, and SplitFace looks
// crossings up by it.
int64_t EdgeNumber(const uint32_t *corners, uint64_t a, uint64_t b) {
  for (int k = 0; k < 3; ++k) {
    const uint64_t x = corners[k], y = corners[(k + 1) % 3];
    if ((x == a && y == b) || (x == b && y == a)) return k;
  }
  return -1;
}

}  // namespace

// Shoots along the six axis directions in turn and lets the first one that hits decide. If none
// hits, it returns false and leaves side as the caller set it.
bool S3DBooleanMeshEditor::SideProbe(S3DCollision &collision, const double a[3], float tolerance, double length,
                                     int8_t &side) {
  static const double kDirections[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (const double *d : kDirections) {
    const double end[3] = {a[0] + d[0] * length, a[1] + d[1] * length, a[2] + d[2] * length};
    S3DCollider::Result result;
    result.Reset();
    result.distance = static_cast<float>(length);
    if (!collision.HitTestSegment(a, end, result, tolerance)) continue;
    const double dn = d[0] * result.worldNormal[0] + d[1] * result.worldNormal[1] + d[2] * result.worldNormal[2];
    // A normal against the ray means the ray enters there, so its start is outside (1); otherwise
    // the ray leaves and the start is inside (-1). Going +x into a face with normal (-1, 0, 0)
    // gives dn = -1 and side 1.
    side = dn < 0 ? 1 : -1;
    return true;
  }
  return false;
}

void S3DBooleanMeshEditor::IntersectEdges(OperandSet &collisionSet, OperandSet &edgeSet, const float boxMinimum[3],
                                          const float boxMaximum[3]) {
  if (collisionSet.collision == nullptr || failed_) return;
  float extent = 0;
  for (int i = 0; i < 3; ++i) extent += (boxMaximum[i] - boxMinimum[i]) * (boxMaximum[i] - boxMinimum[i]);
  // One ten-thousandth of the box diagonal: a box of 3 x 4 x 12 has the diagonal 13 and gives
  // 0.0013.
  const float tolerance = 1e-4f * std::sqrt(extent);
  for (MeshWorkBuffer *buffer : edgeSet.buffers) {
    for (const EdgeRecord *edge : buffer->edges) {
      if (failed_) return;
      // IntersectEdge settles the mark of its start even when nothing is crossed, so the walk
      // starts from the higher vertex once the lower one has its mark.
      if (buffer->sides[edge->lower] != 0) {
        IntersectEdge(*collisionSet.collision, *buffer, edge->higher, edge->lower, edge->faces, tolerance, boxMinimum,
                      boxMaximum);
      } else {
        IntersectEdge(*collisionSet.collision, *buffer, edge->lower, edge->higher, edge->faces, tolerance, boxMinimum,
                      boxMaximum);
      }
    }
  }
}

void S3DBooleanMeshEditor::IntersectEdge(S3DCollision &collision, MeshWorkBuffer &buffer, uint64_t start,
                                         uint64_t end, const int64_t faces[2], float tolerance,
                                         const float boxMinimum[3], const float boxMaximum[3]) {
  const float *pa = PositionOf(buffer, start);
  const float *pb = PositionOf(buffer, end);
  const double a[3] = {pa[0], pa[1], pa[2]};
  const double b[3] = {pb[0], pb[1], pb[2]};
  double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0)
    for (double &x : d) x /= length;
  hits_.clear();
  // The limit is what remains of the cut point budget; the min keeps the unsigned subtraction from
  // wrapping round.
  HitContext context{&hits_, {a[0], a[1], a[2]}, kMaxCutPoints - std::min(cutPoints_, kMaxCutPoints), false};
  if (length > 0) {
    S3DCollider::Result result;
    result.Reset();
    result.distance = static_cast<float>(length);
    result.filter = CollectHit;
    result.filterContext = &context;
    collision.HitTestSegment(a, b, result, tolerance);
  }
  // Too many crossings fail the whole operation before any point of this edge is added.
  if (context.overflow) {
    failed_ = true;
    return;
  }
  auto facing = [&](const SegmentHit &hit) { return d[0] * hit.normal[0] + d[1] * hit.normal[1] + d[2] * hit.normal[2]; };
  // A crossing next to an edge of the other surface is reported by both faces of the edge
  // (the triangle test takes a tolerance). Going through a surface, crossings alternate in
  // and out, so two in a row the same way on neighbouring faces are one crossing: the one
  // farther inside its face is kept, or the cut faces would get the point twice.
  for (size_t i = 1; i < hits_.size();) {
    // After a merge i stays put, so a third report of the same crossing is compared with the one
    // just kept. The erase at i leaves the reference to element i - 1 valid.
    SegmentHit &kept = hits_[i - 1];
    const SegmentHit &hit = hits_[i];
    if (hit.buffer == kept.buffer && (facing(hit) < 0) == (facing(kept) < 0) &&
        SharesCorner(*hit.buffer, hit.face, kept.face)) {
      if (Inwardness(hit) > Inwardness(kept)) kept = hit;
      hits_.erase(hits_.begin() + static_cast<int64_t>(i));
    } else {
      ++i;
    }
  }
  int8_t &sideA = buffer.sides[start];
  int8_t &sideB = buffer.sides[end];
  if (hits_.empty()) {
    // With no crossing, only an undecided start needs work. The probe is 1.1 box diagonals long,
    // so from a start inside the box it reaches past the far side. A start from which no direction
    // hits anything counts as outside.
    if (sideA != 0) return;
    double box = 0;
    for (int i = 0; i < 3; ++i) box += (double{boxMaximum[i]} - boxMinimum[i]) * (double{boxMaximum[i]} - boxMinimum[i]);
    int8_t side = 1;
    SideProbe(collision, a, tolerance, 1.1 * std::sqrt(box), side);
    sideA = side;
    return;
  }
  // Entering at the first crossing means the start was outside, leaving means it was inside.
  if (sideA == 0) sideA = facing(hits_.front()) < 0 ? 1 : -1;
  const uint64_t lower = std::min(start, end), higher = std::max(start, end);
  // One crossing yields up to three points at the same position: an edge point on each face beside
  // the edge, naming the crossed face as partner, and a piercing point on the crossed face, naming
  // the edge. Both operands thus get the same coordinates along the cut.
  for (const SegmentHit &hit : hits_) {
    for (int s = 0; s < 2; ++s) {
      if (faces[s] < 0) continue;
      const uint64_t face = static_cast<uint64_t>(faces[s]);
      AddEdgeCutPoint(buffer, face, EdgeNumber(&buffer.merged.indices[3 * face], start, end), hit.point, hit.buffer,
                      static_cast<int64_t>(hit.face));
    }
    AddPiercingCutPoint(*hit.buffer, hit.face, hit.point, hit.u, hit.v, &buffer, lower, higher, faces);
    if (failed_) return;
  }
  // A last crossing that leaves sets the end to 1 whatever it held; one that enters only fills an
  // undecided mark.
  if (facing(hits_.back()) >= 0) {
    sideB = 1;  // the edge leaves the other mesh
  } else if (sideB == 0) {
    sideB = -1;
  }
}

// Places a point that lies on one of the face's own edges. Since the crossing line enters or
// leaves the face there, the point can only end a chain or start a new one.
void S3DBooleanMeshEditor::AddEdgeCutPoint(MeshWorkBuffer &buffer, uint64_t face, int64_t edge, const float point[3],
                                           MeshWorkBuffer *partnerBuffer, int64_t partnerFace) {
  if (face >= buffer.FaceCount()) return;
  CutPoint *p = NewPoint();
  if (p == nullptr) return;
  p->kind = edge;
  p->partnerBuffer = partnerBuffer;
  p->partnerFace = partnerFace;
  for (int i = 0; i < 3; ++i) p->position[i] = point[i];
  const uint32_t *c = &buffer.merged.indices[3 * face];
  Barycentric(PositionOf(buffer, c[0]), PositionOf(buffer, c[1]), PositionOf(buffer, c[2]), point, p->u, p->v);

  CutChain *last = nullptr;
  for (CutChain *chain = &buffer.chains[face]; chain != nullptr; chain = chain->next) {
    if (!Spend(1)) return;
    last = chain;
    CutPoint *h = chain->head, *t = chain->tail;
    // The tail is continued if it is a piercing point whose edge borders the partner face, or a
    // lone edge point cut by the same partner face on another edge. In the second case the line
    // crosses the whole face within one partner triangle, and the chain is complete with two
    // points.
    if (t != nullptr && t->partnerBuffer == partnerBuffer &&
        ((t->kind < 0 && HasFace(t->piercingFaces, partnerFace)) ||
         (t->kind >= 0 && t->partnerFace == partnerFace && t->kind != edge && IsOnlyPoint(*chain, t)))) {
      t->next = p;
      chain->tail = p;
      return;
    }
    // A chain of one point was already tried through its tail, hence h != t.
    if (h != nullptr && h != t && h->partnerBuffer == partnerBuffer && h->kind < 0 &&
        HasFace(h->piercingFaces, partnerFace)) {
      p->next = h;
      chain->head = p;
      return;
    }
    if (h == nullptr && chain->next == nullptr) {
      chain->head = chain->tail = p;
      return;
    }
  }
  CutChain *chain = NewChain();
  if (chain == nullptr) return;
  chain->head = chain->tail = p;
  last->next = chain;
}

void S3DBooleanMeshEditor::AddPiercingCutPoint(MeshWorkBuffer &buffer, uint64_t face, const float point[3], float u,
                                               float v, MeshWorkBuffer *piercingBuffer, uint64_t lower,
                                               uint64_t higher, const int64_t *piercingFaces) {
  if (face >= buffer.FaceCount()) return;
  CutPoint *p = NewPoint();
  if (p == nullptr) return;
  p->kind = -1;
  p->partnerBuffer = piercingBuffer;
  p->partnerFace = -1;
  p->piercingLower = lower;
  p->piercingHigher = higher;
  // Only the pointer is kept, and matches reads through it later, so the edge's face pair must
  // outlive the cut points.
  p->piercingFaces = piercingFaces;
  for (int i = 0; i < 3; ++i) p->position[i] = point[i];
  p->u = u;
  p->v = v;

  const int64_t *f = piercingFaces;
  // Two piercing points are neighbours on the crossing line when their edges share a face; a lone
  // edge point is one when its partner face borders the piercing edge.
  auto matches = [&](const CutChain &chain, const CutPoint *x) {
    if (x == nullptr || x->partnerBuffer != piercingBuffer) return false;
    if (x->kind < 0) {
      const int64_t *g = x->piercingFaces;
      // For f = {5, -1} and g = {8, -1} the last comparison would join two unrelated border edges
      // without its -1 test.
      return f[0] == g[0] || f[0] == g[1] || f[1] == g[0] || (f[1] != -1 && f[1] == g[1]);
    }
    return IsOnlyPoint(chain, x) && HasFace(f, x->partnerFace);
  };

  CutChain *placed = nullptr;
  CutChain *last = nullptr;
  // Tails are tried on all chains before any head. If no tail fits, last is left on the end of the
  // list, where a new chain is hooked in.
  for (CutChain *chain = &buffer.chains[face]; chain != nullptr && placed == nullptr; chain = chain->next) {
    if (!Spend(1)) return;
    last = chain;
    if (matches(*chain, chain->tail)) {
      chain->tail->next = p;
      chain->tail = p;
      placed = chain;
    }
  }
  for (CutChain *chain = &buffer.chains[face]; chain != nullptr && placed == nullptr; chain = chain->next) {
    if (!Spend(1)) return;
    CutPoint *h = chain->head;
    if (h != nullptr && h != chain->tail && h->kind < 0 && matches(*chain, h)) {
      p->next = h;
      chain->head = p;
      placed = chain;
    }
  }
  if (placed == nullptr) {
    if (last->head == nullptr) {
      placed = last;
    } else {
      placed = NewChain();
      if (placed == nullptr) return;
      last->next = placed;
    }
    placed->head = placed->tail = p;
  }
  // A chain that ends where the new point continues it is joined through the point.
  CutChain *before = placed;
  for (CutChain *other = placed->next; other != nullptr; before = other, other = other->next) {
    if (!Spend(1)) return;
    const bool tailMatches = matches(*other, other->tail);
    const bool headMatches = !tailMatches && matches(*other, other->head);
    if (!tailMatches && !headMatches) continue;
    before->next = other->next;
    // The new point is an end of its chain, and the other chain must meet it with its matching
    // end. A chain holding just p takes this branch too.
    if (placed->tail == p) {
      if (tailMatches) Reverse(*other);
      p->next = other->head;
      placed->tail = other->tail;
    } else {
      if (headMatches) Reverse(*other);
      other->tail->next = p;
      placed->head = other->head;
    }
    return;
  }
  // So is one before it: the points of a fan of piercing edges arrive in edge order, which
  // need not follow the crossing line, and a chain begun early would otherwise stay open.
  for (CutChain *earlier = &buffer.chains[face]; earlier != placed; earlier = earlier->next) {
    if (!Spend(1)) return;
    const bool tailMatches = matches(*earlier, earlier->tail);
    const bool headMatches = !tailMatches && matches(*earlier, earlier->head);
    if (!tailMatches && !headMatches) continue;
    // The placed chain is unlinked and its points go into the earlier one, not the reverse,
    // because the earlier one may be the face's own first entry.
    for (CutChain *c = earlier; c != nullptr; c = c->next) {
      if (c->next == placed) {
        c->next = placed->next;
        break;
      }
    }
    if (tailMatches) {
      if (placed->head != p) Reverse(*placed);
      earlier->tail->next = placed->head;
      earlier->tail = placed->tail;
    } else {
      if (placed->tail != p) Reverse(*placed);
      placed->tail->next = earlier->head;
      earlier->head = placed->head;
    }
    return;
  }
}

// Joins by distance what the matching by faces left apart. Only piercing ends are joined, as an
// edge point is a finished end. Both close points stay in the chain. A loop's own two ends are not
// compared, so a closed loop is simply a chain with piercing points at both ends.
void S3DBooleanMeshEditor::JoinCutChains(CutChain &first, float tolerance) {
  if (first.next == nullptr) return;
  auto close = [&](const CutPoint *a, const CutPoint *b) {
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
      const double d = double{a->position[i]} - b->position[i];
      d2 += d * d;
    }
    return std::sqrt(d2) < tolerance;
  };
  for (CutChain *chain = &first; chain != nullptr; chain = chain->next) {
    if (chain->head == nullptr) continue;
    for (int end = 0; end < 2; ++end) {
      // Repeats because each join brings a new end, which may lie close to yet another chain.
      for (;;) {
        CutPoint *at = end == 0 ? chain->tail : chain->head;
        if (at->kind >= 0) break;
        CutChain *before = chain;
        CutChain *found = nullptr;
        bool headMatched = false;
        for (CutChain *other = chain->next; other != nullptr; before = other, other = other->next) {
          if (!Spend(1)) return;
          if (other->head == nullptr) continue;
          if (other->head->kind < 0 && close(other->head, at)) {
            found = other;
            headMatched = true;
            break;
          }
          if (other->tail->kind < 0 && close(other->tail, at)) {
            found = other;
            break;
          }
        }
        if (found == nullptr) break;
        before->next = found->next;
        if (end == 0) {
          // Appended starting with the matching end.
          if (!headMatched) Reverse(*found);
          chain->tail->next = found->head;
          chain->tail = found->tail;
        } else {
          // Put before the head, ending with the matching end.
          if (headMatched) Reverse(*found);
          found->tail->next = chain->head;
          chain->head = found->head;
        }
      }
    }
  }
}

}  // namespace MovenaGL
