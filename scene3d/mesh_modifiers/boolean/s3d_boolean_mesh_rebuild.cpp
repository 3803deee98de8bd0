// Rebuilding a work buffer's faces: whole faces are kept by the side marks of their corners,
// cut faces are walked along their edges and chains into the polygons on the kept side, which
// are triangulated again with new vertices on the cut points.
#include <algorithm>
#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"

namespace MovenaGL {

namespace {

using Editor = S3DBooleanMeshEditor;
using CutPoint = Editor::CutPoint;
using CutChain = Editor::CutChain;

using Vec = S3DBooleanMeshEditor::Vec3;
// These helpers work in double, although the positions are stored as floats, so the products in
// the area and side tests keep more digits.
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Of(const float *p) { return {p[0], p[1], p[2]}; }
Vec Of(const MGLVector4 &p) { return {p.x, p.y, p.z}; }
double Distance(Vec a, Vec b) { return std::sqrt(Dot(Sub(a, b), Sub(a, b))); }

uint64_t CountPoints(const CutChain &first) {
  uint64_t n = 0;
  for (const CutChain *chain = &first; chain != nullptr; chain = chain->next)
    for (const CutPoint *p = chain->head; p != nullptr; p = p->next) ++n;
  return n;
}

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

// Takes the chain out of the face's list; the face's own first entry takes the next one's
// place (or becomes empty).
void RemoveChain(CutChain &first, CutChain *chain) {
  if (chain == &first) {
    if (first.next != nullptr) {
      // The next entry is copied over the first, so a pointer to the first now shows a different
      // chain. Callers must take what they need from the chain before removing it.
      first = *first.next;
    } else {
      first = CutChain{};
    }
    return;
  }
  for (CutChain *c = &first; c != nullptr; c = c->next) {
    if (c->next == chain) {
      c->next = chain->next;
      return;
    }
  }
}

// The first entry can be empty while others follow it, so both fields are tested.
bool HasChains(const CutChain &first) { return first.head != nullptr || first.next != nullptr; }

// Only the upper end is clamped; the caller's sums are not negative, since its weights are at
// least 0.
uint8_t Saturate(int32_t value) { return static_cast<uint8_t>(value > 255 ? 255 : value); }

// Weights are in 1/256 steps: 0.5 gives 128, and 1.0 gives 256, with which the later shift by 8
// returns the channel unchanged.
int32_t ColourWeight(double w) {
  const long rounded = std::lround(w * 256.0);
  return static_cast<int32_t>(rounded < 0 ? 0 : rounded > 256 ? 256 : rounded);
}

}  // namespace

S3DBooleanMeshEditor::Vec3 S3DBooleanMeshEditor::AreaVector(const S3DPrimitiveMerger &merged, const uint32_t *vertices,
                                                            uint64_t count) {
  // The sum of cross products round the polygon is twice its area, along its normal, wherever the
  // origin lies. The square (0,0), (1,0), (1,1), (0,1) gives z = 2. The first vertex is paired
  // with the last to close the outline.
  Vec sum{0, 0, 0};
  for (uint64_t i = 0; i < count; ++i) {
    const Vec x = Cross(Of(merged.positions[vertices[i == 0 ? count - 1 : i - 1]]), Of(merged.positions[vertices[i]]));
    sum = {sum.x + x.x, sum.y + x.y, sum.z + x.z};
  }
  return sum;
}

void S3DBooleanMeshEditor::RebuildFaces(MeshWorkBuffer &buffer, int32_t keepSign, bool flip, float tolerance) {
  if (failed_) return;
  S3DPrimitiveMerger &merged = buffer.merged;
  const uint64_t faces = buffer.FaceCount();
  uint64_t points = 0;
  // Chains are joined and counted for all faces before the first index is overwritten, so a
  // failure here leaves the buffer's geometry as it was.
  for (uint64_t f = 0; f < faces; ++f) {
    JoinCutChains(buffer.chains[f], tolerance);
    points += CountPoints(buffer.chains[f]);
  }
  if (failed_) return;
  // The faces are read from this copy while merged.indices is filled anew with the result.
  savedIndices_.assign(merged.indices.begin(), merged.indices.begin() + static_cast<int64_t>(3 * faces));
  merged.indices.clear();
  merged.indexCount = 0;
  const uint64_t vertices = merged.vertexCount + 2 * points;
  merged.positions.reserve(vertices);
  merged.normals.reserve(vertices);
  merged.texCoords.reserve(2 * vertices);
  merged.colours.reserve(2 * vertices);
  merged.extendData.reserve(vertices * merged.extendWidth);
  merged.indices.reserve(3 * (faces + points));
  for (uint64_t f = 0; f < faces && !failed_; ++f) {
    const FaceCorners corners{{savedIndices_[3 * f], savedIndices_[3 * f + 1], savedIndices_[3 * f + 2]}};
    CutChain &first = buffer.chains[f];
    if (HasChains(first)) {
      SplitFace(buffer, first, corners, keepSign, flip);
      continue;
    }
    // The marks add up to -3 to 3 and the majority decides. With keepSign -1, marks of -1, -1 and
    // 0 give a product of 2 and the face stays; a sum of 0 keeps the face as well.
    const int32_t sum = buffer.sides[corners.c[0]] + buffer.sides[corners.c[1]] + buffer.sides[corners.c[2]];
    if (keepSign * sum < 0) continue;
    if (flip) {
      merged.indices.insert(merged.indices.end(), {corners.c[2], corners.c[1], corners.c[0]});
    } else {
      merged.indices.insert(merged.indices.end(), {corners.c[0], corners.c[1], corners.c[2]});
    }
    merged.indexCount += 3;
  }
  // Turned once, after all faces: cut vertices are blended from the corners' normals, so turning
  // these earlier would turn the new ones twice.
  if (flip) {
    for (MGLVector4 &n : merged.normals) n.x = -n.x, n.y = -n.y, n.z = -n.z;
  }
}

uint32_t S3DBooleanMeshEditor::BlendCutColour(uint32_t k0, uint32_t k1, uint32_t k2, float u, float v) {
  const int32_t w0 = ColourWeight(1.0 - u - v), w1 = ColourWeight(u), w2 = ColourWeight(v);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t ch0 = (k0 >> shift) & 0xFF, ch1 = (k1 >> shift) & 0xFF, ch2 = (k2 >> shift) & 0xFF;
    // Channel values 200, 100 and 0 with u = 0.5 and v = 0.25 have the weights 64, 128 and 64 and
    // give 50 + 50 + 0 = 100. Saturation matters for a point slightly outside the face: its
    // negative weight is clamped to 0, so the others can add up to more than 256.
    const uint8_t ch = Saturate(Saturate(((ch0 * w0) >> 8) + ((ch1 * w1) >> 8)) + ((ch2 * w2) >> 8));
    out |= uint32_t{ch} << shift;
  }
  return out;
}

// Stores, for each extra float, corner 0's value and the differences of corners 1 and 2 from it.
// Values 10, 20 and 30 become 10, 10 and 20, and a point with u = 0.5 and v = 0.25 then gets 5 +
// 10 + 5 = 20.
void S3DBooleanMeshEditor::FillFaceWeights(const S3DPrimitiveMerger &merged, const FaceCorners &corners) {
  const uint64_t width = merged.extendWidth;
  faceWeights_.resize(3 * width);
  const float *e = merged.extendData.data();
  for (uint64_t j = 0; j < width; ++j) {
    const float w0 = e[corners.c[0] * width + j];
    faceWeights_[j] = w0;
    faceWeights_[width + j] = e[corners.c[1] * width + j] - w0;
    faceWeights_[2 * width + j] = e[corners.c[2] * width + j] - w0;
  }
}

// Appends one new vertex for each point from first up to, but not including, stop; a null stop
// means the rest of the chain. The vertex numbers go onto polygonVertices_ in the same order. All
// vertex arrays must grow together here, since one number indexes them all.
void S3DBooleanMeshEditor::AddCutVertices(S3DPrimitiveMerger &merged, const FaceCorners &corners,
                                          const CutPoint *first, const CutPoint *stop) {
  FillFaceWeights(merged, corners);
  const uint64_t width = merged.extendWidth;
  const uint32_t *c = corners.c;
  for (const CutPoint *p = first; p != nullptr && p != stop; p = p->next) {
    const float u = p->u, v = p->v;
    polygonVertices_.push_back(static_cast<uint32_t>(merged.vertexCount));
    ++merged.vertexCount;
    merged.positions.push_back(MGLVector4{p->position[0], p->position[1], p->position[2], 0.0f});
    const MGLVector4 &a = merged.normals[c[0]], &b = merged.normals[c[1]], &cc = merged.normals[c[2]];
    float n[3] = {a.x + u * (b.x - a.x) + v * (cc.x - a.x), a.y + u * (b.y - a.y) + v * (cc.y - a.y),
                  a.z + u * (b.z - a.z) + v * (cc.z - a.z)};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Blended normals that cancel out are stored as they are, which avoids dividing by zero.
    if (length > 0)
      for (float &x : n) x /= length;
    merged.normals.push_back(MGLVector4{n[0], n[1], n[2], 0.0f});
    for (int i = 0; i < 2; ++i) {
      const float ta = merged.texCoords[2 * c[0] + i], tb = merged.texCoords[2 * c[1] + i],
                  tc = merged.texCoords[2 * c[2] + i];
      merged.texCoords.push_back(ta + u * (tb - ta) + v * (tc - ta));
    }
    for (int word = 0; word < 2; ++word) {
      merged.colours.push_back(BlendCutColour(merged.colours[2 * c[0] + word], merged.colours[2 * c[1] + word],
                                              merged.colours[2 * c[2] + word], u, v));
    }
    for (uint64_t j = 0; j < width; ++j)
      merged.extendData.push_back(faceWeights_[width + j] * u + faceWeights_[j] + faceWeights_[2 * width + j] * v);
  }
}

// Fills polygonTriangles_ with positions within polygonVertices_, not with vertex numbers, so the
// two lists belong together until the next call. It returns false for fewer than three corners,
// for too many, or when no triangles result.
bool S3DBooleanMeshEditor::TriangulatePolygonVertices(const S3DPrimitiveMerger &merged) {
  const uint64_t n = polygonVertices_.size();
  polygonTriangles_.count = 0;
  if (n < 3) return false;
  if (n == 3) {
    for (uint32_t i = 0; i < 3; ++i) polygonTriangles_.Add(i);
    return true;
  }
  if (n > S3DMeshShaper::kMaxPolygonCorners || !polygonPoints_.SetLength(static_cast<uint32_t>(4 * n))) return false;
  for (uint64_t i = 0; i < n; ++i) {
    const MGLVector4 &p = merged.positions[polygonVertices_[i]];
    polygonPoints_[static_cast<uint32_t>(4 * i)] = p.x;
    polygonPoints_[static_cast<uint32_t>(4 * i + 1)] = p.y;
    polygonPoints_[static_cast<uint32_t>(4 * i + 2)] = p.z;
    polygonPoints_[static_cast<uint32_t>(4 * i + 3)] = 0.0f;
  }
  S3DMeshShaper::TriangulatePolygon(polygonTriangles_, triangulatorWork_, polygonPoints_.items, n);
  if (TrianglesFollowPolygon(merged)) return true;
  // The shared triangulator takes the polygon's facing from the most of its corners, which a
  // cut along a slightly curved line of many points turns over: such a polygon is clipped
  // again here with the facing its area gives.
  if (n > kMaxCheckedClipCorners) return polygonTriangles_.count > 0;
  ClipEars(merged);
  return polygonTriangles_.count > 0;
}

bool S3DBooleanMeshEditor::TrianglesFollowPolygon(const S3DPrimitiveMerger &merged) {
  if (polygonTriangles_.count == 0) return false;
  const Vec area = AreaVector(merged, polygonVertices_.data(), polygonVertices_.size());
  const double size = std::sqrt(Dot(area, area));
  double covered = 0;
  for (uint32_t t = 0; t + 2 < polygonTriangles_.count; t += 3) {
    const Vec a = Of(merged.positions[polygonVertices_[polygonTriangles_[t]]]);
    const Vec b = Of(merged.positions[polygonVertices_[polygonTriangles_[t + 1]]]);
    const Vec c = Of(merged.positions[polygonVertices_[polygonTriangles_[t + 2]]]);
    // Both factors are doubled areas, so the sum over all triangles should equal size * size. For
    // the unit square, area is 2 along z, each of its two triangles adds 1 * 2, and the total of 4
    // matches.
    const double along = Dot(Cross(Sub(b, a), Sub(c, a)), area);
    if (along < -1e-6 * size * size) return false;  // a triangle turned against the polygon
    covered += along;
  }
  // The triangles must cover the polygon once: no piece missing, none laid twice.
  if (!(std::fabs(covered - size * size) <= 1e-3 * size * size)) return false;
  // And use every corner: the neighbouring faces hold the same points, so a corner merged
  // away as too close to the one before would leave a crack.
  clipUsed_.assign(polygonVertices_.size(), 0);
  for (uint32_t t = 0; t < polygonTriangles_.count; ++t) clipUsed_[polygonTriangles_[t]] = 1;
  for (uint64_t i = 0; i < clipUsed_.size(); ++i)
    if (clipUsed_[i] == 0) return false;
  return true;
}

void S3DBooleanMeshEditor::ClipEars(const S3DPrimitiveMerger &merged) {
  polygonTriangles_.count = 0;
  const uint32_t n = static_cast<uint32_t>(polygonVertices_.size());
  const Vec area = AreaVector(merged, polygonVertices_.data(), n);
  // Seen along the area vector's largest axis, the polygon runs counter-clockwise.
  const double ax = std::fabs(area.x), ay = std::fabs(area.y), az = std::fabs(area.z);
  // Dropping the largest axis keeps the projection from collapsing. The other two are taken in
  // cyclic order, and the second is mirrored if the area points the negative way, so a positive
  // turn means a convex corner in all cases.
  const int drop = az >= ax && az >= ay ? 2 : ay >= ax ? 1 : 0;
  const double sign = (drop == 0 ? area.x : drop == 1 ? area.y : area.z) >= 0 ? 1.0 : -1.0;
  clipPoints_.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const MGLVector4 &p = merged.positions[polygonVertices_[i]];
    const double q[3] = {p.x, p.y, p.z};
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    clipPoints_[i] = {q[u], sign * q[v]};
  }
  clipNext_.resize(n);
  clipPrevious_.resize(n);
  // The remaining corners form a ring linked by index; cutting an ear only relinks its two
  // neighbours.
  for (uint32_t i = 0; i < n; ++i) {
    clipNext_[i] = (i + 1) % n;
    clipPrevious_[i] = (i + n - 1) % n;
  }
  auto turn = [&](uint32_t a, uint32_t b, uint32_t c) {
    const auto &p = clipPoints_[a], &q = clipPoints_[b], &r = clipPoints_[c];
    return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
  };
  // A bridge to a hole puts two corners into the polygon twice. Without this exact comparison the
  // twin of an ear's own corner would lie on its border and block it.
  auto same = [&](uint32_t a, uint32_t b) { return clipPoints_[a] == clipPoints_[b]; };
  uint32_t left = n;
  uint32_t i = 0;
  uint32_t sinceEar = 0;
  // Each step may scan the whole ring, so it is charged with the number of corners left.
  while (left > 3 && Spend(left)) {
    const uint32_t a = clipPrevious_[i], c = clipNext_[i];
    bool ear = turn(a, i, c) > 0;
    for (uint32_t w = clipNext_[c]; ear && w != a; w = clipNext_[w]) {
      if (same(w, a) || same(w, i) || same(w, c)) continue;
      ear = !(turn(a, i, w) >= 0 && turn(i, c, w) >= 0 && turn(c, a, w) >= 0);
    }
    // Without any ear left (a polygon that is not simple), the next corner goes anyway.
    if (ear || sinceEar > left) {
      // A corner removed by force still gives its triangle if that is flat or turns the right way;
      // one that turns inwards is dropped without a triangle.
      if (ear || turn(a, i, c) >= 0) {
        polygonTriangles_.Add(a);
        polygonTriangles_.Add(i);
        polygonTriangles_.Add(c);
      }
      clipNext_[a] = c;
      clipPrevious_[c] = a;
      --left;
      sinceEar = 0;
      i = c;
      continue;
    }
    ++sinceEar;
    i = c;
  }
  // If the budget ran out, more than three corners are left and no closing triangle is added.
  if (left == 3) {
    const uint32_t a = clipPrevious_[i], c = clipNext_[i];
    if (turn(a, i, c) > 0) {
      polygonTriangles_.Add(a);
      polygonTriangles_.Add(i);
      polygonTriangles_.Add(c);
    }
  }
}

// Walks the outline repeatedly, each walk collecting one polygon of the kept side in
// polygonVertices_. It consumes chains as it follows them and marks corners in emitted, so later
// walks find only what is left. With corner 0 alone kept and a chain from edge 0 to edge 2, the
// walk gives corner 0, the point on edge 0 and the point on edge 2; with corner 0 alone dropped,
// it gives the two points and corners 1 and 2.
void S3DBooleanMeshEditor::SplitFace(MeshWorkBuffer &buffer, CutChain &first, const FaceCorners &corners,
                                     int32_t keepSign, bool flip) {
  S3DPrimitiveMerger &merged = buffer.merged;
  const int32_t s = keepSign;
  const Vec p[3] = {Of(merged.positions[corners.c[0]]), Of(merged.positions[corners.c[1]]),
                    Of(merged.positions[corners.c[2]])};
  bool emitted[3] = {false, false, false};
  auto kept = [&](int k) { return buffer.sides[corners.c[k]] == s && !emitted[k]; };
  auto emitTriangles = [&](bool reversed) {
    for (uint32_t t = 0; t + 2 < polygonTriangles_.count; t += 3) {
      uint32_t a = polygonVertices_[polygonTriangles_[t]], b = polygonVertices_[polygonTriangles_[t + 1]],
               cc = polygonVertices_[polygonTriangles_[t + 2]];
      // The winding is swapped if just one of the two turns applies; if both do, they cancel out.
      if (flip != reversed) std::swap(a, cc);
      merged.indices.insert(merged.indices.end(), {a, b, cc});
      merged.indexCount += 3;
    }
  };
  bool anyPolygon = false;
  // Every walk uses up a corner or a chain, so a face takes at most chains + 4 of them.
  for (;;) {
    if (!Spend(1)) return;
    polygonVertices_.clear();
    bool emit[3];
    int32_t side[3];
    Vec current[3];
    for (int k = 0; k < 3; ++k) {
      // State of this walk for each edge: whether its first corner may still be added, whether the
      // walk is on the kept side there, and how far along the edge it has come.
      emit[k] = kept(k);
      side[k] = kept(k) ? s : 0;
      current[k] = p[k];
    }
    auto emitCorner = [&](int k) {
      if (emit[k] && kept(k)) {
        polygonVertices_.push_back(corners.c[k]);
        emitted[k] = true;
      }
    };
    int k = 0;
    while (k < 3) {
      const Vec to = p[(k + 1) % 3];
      const double distance = Distance(current[k], to);
      CutPoint *e = nullptr;
      CutChain *chain = nullptr;
      // An edge with practically nothing left is skipped, which also avoids dividing by a zero
      // distance.
      if (!(distance < 1e-6) && HasChains(first)) {
        const Vec dir{(to.x - current[k].x) / distance, (to.y - current[k].y) / distance,
                      (to.z - current[k].z) / distance};
        double best = 0;
        for (CutChain *c = &first; c != nullptr; c = c->next) {
          if (!Spend(1)) return;
          CutPoint *ends[2] = {c->head, c->tail};
          for (CutPoint *x : ends) {
            if (x == nullptr || x->kind != k) continue;
            const double h = Dot(Sub(Of(x->position), current[k]), dir);
            // Takes the nearest crossing ahead on this edge; h > 0 leaves out the one the walk is
            // standing on.
            if (h > 0 && h < distance + 1 && (e == nullptr || h < best)) {
              best = h;
              e = x;
              chain = c;
            }
          }
        }
      }
      if (e == nullptr) {
        emitCorner(k);
        ++k;
        continue;
      }
      const bool eIsHead = chain->head == e;
      if (side[k] == s) {
        emitCorner(k);
        CutPoint *other = eIsHead ? chain->tail : chain->head;
        if (other->kind < 0) {
          AddCutVertices(merged, corners, e, e->next);
        } else {
          // The walk leaves the kept side here, so it follows the chain across the face, starting
          // at this crossing, and goes on along the edge where the chain ends.
          if (!eIsHead) Reverse(*chain);
          AddCutVertices(merged, corners, chain->head, nullptr);
          side[k] = 0;
          current[k] = Of(e->position);
          k = static_cast<int>(chain->tail->kind);
        }
      } else {
        // The walk comes from the dropped side, so the chain must end at this crossing: its other
        // end is where the polygon closes.
        if (eIsHead && chain->tail != e) Reverse(*chain);
        if (chain->head->kind < 0 && chain->tail == e && chain->head != e) {
          AddCutVertices(merged, corners, e, nullptr);
        } else {
          AddCutVertices(merged, corners, chain->head, nullptr);
        }
      }
      side[k] = s;
      emit[k] = false;
      // Read before RemoveChain, which may overwrite the entry that chain points to.
      current[k] = Of(chain->tail->position);
      RemoveChain(first, chain);
    }
    if (polygonVertices_.size() < 3) {
      // Nothing of the face is kept but what closed loops hold: the other operand pierces
      // the face there, so those islands lie on the kept side.
      if (!anyPolygon) EmitIslands(merged, first, corners, emitTriangles);
      return;
    }
    anyPolygon = true;
    // A polygon that cannot be triangulated is left out, but its corners and chains are used up,
    // so the next walk moves on.
    if (!TriangulatePolygonVertices(merged)) continue;
    // A closed loop of cut points inside the polygon is cut out through a bridge.
    for (CutChain *c = &first; c != nullptr && HasChains(first); c = c->next) {
      if (c->head == nullptr || c->head->kind >= 0 || c->tail->kind >= 0) continue;
      bool inside = false;
      for (const CutPoint *q = c->head; q != nullptr && !inside; q = q->next) {
        const Vec P = Of(q->position);
        for (uint32_t t = 0; t + 2 < polygonTriangles_.count && !inside; t += 3) {
          if (!Spend(1)) return;
          const Vec a = Of(merged.positions[polygonVertices_[polygonTriangles_[t]]]);
          const Vec b = Of(merged.positions[polygonVertices_[polygonTriangles_[t + 1]]]);
          const Vec cc = Of(merged.positions[polygonVertices_[polygonTriangles_[t + 2]]]);
          const Vec n = Cross(Sub(b, a), Sub(P, a));
          // The point lies in the triangle when all three edges see it on the same side; n from
          // the first edge is the reference for the other two. One point of the loop inside is
          // enough.
          inside = Dot(Cross(Sub(cc, b), Sub(P, b)), n) >= 0 && Dot(Cross(Sub(a, cc), Sub(P, cc)), n) >= 0;
        }
      }
      if (!inside) continue;
      // Copied first, because removing the face's own first entry overwrites it.
      CutChain loop = *c;
      RemoveChain(first, c);
      uint64_t count = 0;
      for (const CutPoint *q = loop.head; q != nullptr; q = q->next) ++count;
      if (count < 3) break;
      // Twice the area vectors of the polygon and of the loop; the loop runs against the
      // polygon once turned.
      const Vec N = AreaVector(merged, polygonVertices_.data(), polygonVertices_.size());
      Vec O{0, 0, 0};
      {
        const CutPoint *previous = loop.tail;
        for (const CutPoint *q = loop.head; q != nullptr; previous = q, q = q->next) {
          const Vec x = Cross(Of(previous->position), Of(q->position));
          O = {O.x + x.x, O.y + x.y, O.z + x.z};
        }
      }
      if (Dot(N, O) >= 0) Reverse(loop);
      // Rotated to start nearest the polygon's first vertex.
      const Vec start = Of(merged.positions[polygonVertices_[0]]);
      CutPoint *nearest = loop.head;
      CutPoint *beforeNearest = nullptr;
      double best = 1e9;
      for (CutPoint *q = loop.head, *previous = nullptr; q != nullptr; previous = q, q = q->next) {
        const double d = Distance(Of(q->position), start);
        if (d < best) {
          best = d;
          nearest = q;
          beforeNearest = previous;
        }
      }
      if (beforeNearest != nullptr) {
        // Closes the loop into a ring and opens it before the nearest point: A, B, C, D with C
        // nearest becomes C, D, A, B.
        loop.tail->next = loop.head;
        beforeNearest->next = nullptr;
        loop.head = nearest;
        loop.tail = beforeNearest;
      }
      // The outline goes back to its first vertex, crosses to the loop, runs round it and returns
      // to the loop's first vertex. A square with a loop of three points becomes 4 + 1 + 3 + 1 = 9
      // corners and thus 7 triangles.
      polygonVertices_.push_back(polygonVertices_[0]);
      const uint64_t firstNew = polygonVertices_.size();
      AddCutVertices(merged, corners, loop.head, nullptr);
      if (polygonVertices_.size() > firstNew) polygonVertices_.push_back(polygonVertices_[firstNew]);
      // A failure clears the count, so nothing is emitted for this polygon.
      if (!TriangulatePolygonVertices(merged)) polygonTriangles_.count = 0;
      break;
    }
    emitTriangles(false);
  }
}

template <typename Emit>
void S3DBooleanMeshEditor::EmitIslands(S3DPrimitiveMerger &merged, CutChain &first, const FaceCorners &corners,
                                       Emit &emitTriangles) {
  const Vec p0 = Of(merged.positions[corners.c[0]]);
  // Only the sign of the product with this vector is used, so it is not normalised.
  const Vec face = Cross(Sub(Of(merged.positions[corners.c[1]]), p0), Sub(Of(merged.positions[corners.c[2]]), p0));
  for (CutChain *c = &first; c != nullptr; c = c->next) {
    if (c->head == nullptr || c->head->kind >= 0 || c->tail->kind >= 0) continue;
    if (!Spend(1)) return;
    uint64_t count = 0;
    for (const CutPoint *q = c->head; q != nullptr; q = q->next) ++count;
    if (count < 3) continue;
    polygonVertices_.clear();
    AddCutVertices(merged, corners, c->head, nullptr);
    if (!TriangulatePolygonVertices(merged)) continue;
    const Vec N = AreaVector(merged, polygonVertices_.data(), polygonVertices_.size());
    // A loop may have been linked in either direction; one that runs against the face has its
    // triangles turned to match it.
    emitTriangles(Dot(N, face) < 0);
  }
}

}  // namespace MovenaGL
