/*
 * Ranks vertices by how sharply the faces around them bend, then folds the flattest inner ones
 * onto a neighbour. Analyze builds the linked vertex, edge and triangle records and fixes the mean
 * and variance of the costs, from which Reduce derives its threshold. Reduce marks what is gone
 * and writes the surviving indices, but leaves the stored normals and vertex costs as they were.
 * Reanalyze refreshes those and lifts the locks, so that a further Reduce works on current values.
 */
#include "scene3d/model/reduction/s3d_simple_mesh_reduction.h"

#include <algorithm>
#include <cmath>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSimpleMeshReduction, "MovenaGL::S3DSimpleMeshReduction", BSLObject)

namespace {

float DotOf(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Sums 1 minus the cosine between the first triangle's normal and each further one: 0 for a flat
// edge, 1 for a right angle, 2 for faces folded back on each other. The loop starts at 1 because
// triangles[0] is firstTriangle itself.
float EdgeCost(const S3DSimpleMeshReduction::Edge &edge, const std::vector<S3DSimpleMeshReduction::Triangle> &tris) {
  float cost = 0;
  const float *first = tris[edge.firstTriangle].normal;
  for (size_t k = 1; k < edge.triangles.size(); ++k) cost += 1 - DotOf(first, tris[edge.triangles[k]].normal);
  return cost;
}

S3DSimpleMeshReduction::Edge *EdgeAt(S3DSimpleMeshReduction::Triangle &tri, uint64_t x, uint64_t y) {
  for (S3DSimpleMeshReduction::Edge *edge : tri.edges) {
    if (edge != nullptr && ((edge->a == x && edge->b == y) || (edge->a == y && edge->b == x))) return edge;
  }
  return nullptr;
}

}  // namespace

// Computes the normal as if vertex `replaced` sat where `by` is, which lets Reduce try a collapse
// without changing anything. UINT64_MAX equals no 32-bit index, so it replaces nothing. A triangle
// without area yields the zero vector.
void S3DSimpleMeshReduction::UnitNormal(const uint32_t v[3], float out[3], uint64_t replaced, uint64_t by) const {
  const float *p[3];
  for (int i = 0; i < 3; ++i) p[i] = mesh_.positions + 4 * static_cast<size_t>(v[i] == replaced ? by : v[i]);
  const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  out[0] = e1[1] * e2[2] - e1[2] * e2[1];
  out[1] = e1[2] * e2[0] - e1[0] * e2[2];
  out[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const float length = std::sqrt(DotOf(out, out));
  if (length > 0) {
    for (int i = 0; i < 3; ++i) out[i] /= length;
  }
}

// The smaller index comes first, so (7, 3) and (3, 7) meet in one record, listed at both ends.
// Both triangles need their normals before the call, since a known edge adds their bend to its
// cost.
S3DSimpleMeshReduction::Edge *S3DSimpleMeshReduction::FindOrAddEdge(uint64_t a, uint64_t b, uint64_t triangle) {
  const uint64_t lo = std::min(a, b), hi = std::max(a, b);
  for (Edge *edge : vertices_[lo].edges) {
    if (edge->a != lo || edge->b != hi) continue;
    edge->cost += 1 - DotOf(triangles_[edge->firstTriangle].normal, triangles_[triangle].normal);
    if (std::find(edge->triangles.begin(), edge->triangles.end(), triangle) == edge->triangles.end()) {
      edge->triangles.push_back(triangle);
    }
    return edge;
  }
  Edge &edge = edgePool_.emplace_back();
  edge.a = lo;
  edge.b = hi;
  edge.firstTriangle = triangle;
  edge.triangles.reserve(2);
  edge.triangles.push_back(triangle);
  vertices_[lo].edges.push_back(&edge);
  if (hi != lo) vertices_[hi].edges.push_back(&edge);
  return &edge;
}

int32_t S3DSimpleMeshReduction::Analyze(const Mesh &mesh) {
  if (mesh.primitiveType != 4) return 1;
  // One or two left-over indices are ignored: 7 indices give 2 triangles.
  const uint64_t triangles = mesh.indexCount / 3;
  if (mesh.vertexCount > (uint64_t{1} << 32) || (mesh.vertexCount != 0 && mesh.positions == nullptr) ||
      (triangles != 0 && mesh.indices == nullptr)) {
    return 1;
  }
  for (uint64_t i = 0; i < triangles * 3; ++i) {
    if (mesh.indices[i] >= mesh.vertexCount) return 1;
  }
  // Only the pointers are copied. Reduce and Reanalyze read the positions again through
  // UnitNormal, so the caller's array must outlive those calls. A mesh refused above leaves an
  // earlier analysis as it was.
  mesh_ = mesh;
  edgePool_.clear();
  output_.clear();
  vertices_.assign(static_cast<size_t>(mesh.vertexCount), Vertex{});
  triangles_.assign(static_cast<size_t>(triangles), Triangle{});
  for (uint64_t t = 0; t < triangles; ++t) {
    Triangle &tri = triangles_[t];
    for (int i = 0; i < 3; ++i) tri.vertices[i] = mesh.indices[t * 3 + i];
    const uint32_t *v = tri.vertices;
    tri.removed = (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) ? 1 : 0;
    UnitNormal(v, tri.normal, UINT64_MAX, 0);
  }
  for (uint64_t t = 0; t < triangles; ++t) {
    Triangle &tri = triangles_[t];
    if (tri.removed) continue;
    const uint32_t *v = tri.vertices;
    tri.edges[0] = FindOrAddEdge(v[0], v[1], t);
    tri.edges[1] = FindOrAddEdge(v[1], v[2], t);
    tri.edges[2] = FindOrAddEdge(v[0], v[2], t);
  }
  for (Vertex &vertex : vertices_) {
    for (const Edge *edge : vertex.edges) {
      vertex.cost += edge->cost;
      // An edge with a single triangle lies on the rim; moving either end would change the
      // outline, so both ends are kept out of the candidates.
      if (edge->triangles.size() < 2) vertex.boundary = 1;
    }
  }
  CollectCandidates();
  double sum = 0, squares = 0;
  for (uint64_t c : candidates_) {
    sum += vertices_[c].cost;
    squares += double{vertices_[c].cost} * vertices_[c].cost;
  }
  // Costs 1 and 3 give mean 2 and variance 10 / 2 - 4 = 1. Vertices without edges count here with
  // cost 0.
  const double n = static_cast<double>(candidates_.size());
  mean_ = n > 0 ? sum / n : 0;
  variance_ = n > 0 ? squares / n - mean_ * mean_ : 0;
  return 0;
}

void S3DSimpleMeshReduction::CollectCandidates() {
  candidates_.clear();
  for (uint64_t v = 0; v < vertices_.size(); ++v) {
    if (!vertices_[v].boundary) candidates_.push_back(v);
  }
}

// Mean and variance stay those of Analyze, so a level gives the same threshold in later passes.
// Boundary marks are only added here. Removed vertices become candidates again, but Reduce skips
// them.
void S3DSimpleMeshReduction::Reanalyze() {
  for (Triangle &tri : triangles_) {
    if (!tri.removed) UnitNormal(tri.vertices, tri.normal, UINT64_MAX, 0);
  }
  for (Vertex &vertex : vertices_) {
    vertex.locked = 0;
    vertex.cost = 0;
    for (Edge *edge : vertex.edges) {
      if (edge->triangles.size() < 2) {
        vertex.boundary = 1;
        continue;
      }
      edge->cost = EdgeCost(*edge, triangles_);
      vertex.cost += edge->cost;
    }
  }
  CollectCandidates();
}

uint64_t S3DSimpleMeshReduction::Reduce(double level) {
  // Level 0.5 gives the mean, 0 one standard deviation below it and 1 one above. With mean 0.2,
  // variance 0.04 and level 0.75 the threshold is 0.2 * 0.5 + 0.2 = 0.3. Rounding can push the
  // variance just below 0, hence the clamp before the root.
  const double threshold = std::sqrt(std::max(variance_, 0.0)) * ((level - 0.5) * 2) + mean_;
  // Selection sort, only as far as the costs stay within the threshold.
  for (size_t i = 0; i < candidates_.size(); ++i) {
    size_t best = i;
    for (size_t j = i + 1; j < candidates_.size(); ++j) {
      if (vertices_[candidates_[j]].cost < vertices_[candidates_[best]].cost) best = j;
    }
    if (vertices_[candidates_[best]].cost > threshold) break;
    std::swap(candidates_[i], candidates_[best]);
  }

  uint64_t removedCount = 0;
  for (const uint64_t v : candidates_) {
    Vertex &vertex = vertices_[v];
    if (vertex.boundary || vertex.locked || vertex.removed) continue;
    if (vertex.cost > threshold) break;

    // The neighbour whose position bends the surrounding faces least.
    int64_t target = -1;
    float best = 0;
    for (const Edge *candidate : vertex.edges) {
      const uint64_t c = candidate->a == v ? candidate->b : candidate->a;
      if (c == v) continue;
      // The error of moving v to c is the largest change in the dot product of two adjoining
      // normals, over the edges at v. On a tie the earlier neighbour stays.
      float error = 0;
      for (const Edge *edge : vertex.edges) {
        if (edge->triangles.size() < 2) continue;
        const Triangle &r = triangles_[edge->triangles[0]];
        const Triangle &s = triangles_[edge->triangles[1]];
        if (r.removed || s.removed) continue;
        float nr[3], ns[3];
        UnitNormal(r.vertices, nr, v, c);
        UnitNormal(s.vertices, ns, v, c);
        error = std::max(error, std::fabs(DotOf(r.normal, s.normal) - DotOf(nr, ns)));
      }
      if (target < 0 || error < best) {
        target = static_cast<int64_t>(c);
        best = error;
      }
    }
    if (target < 0) continue;
    const auto t = static_cast<uint64_t>(target);

    // The triangles along (v, t) fold away; the edge at t takes over those of the edge at v.
    Edge *collapsing = nullptr;
    for (Edge *edge : vertex.edges) {
      if ((edge->a == v && edge->b == t) || (edge->a == t && edge->b == v)) collapsing = edge;
    }
    if (collapsing != nullptr) {
      for (const uint64_t index : collapsing->triangles) {
        Triangle &tri = triangles_[index];
        // w ends up as the third corner. For v = 5, t = 8 and triangle (5, 8, 2) it is 2, and the
        // other triangles of edge (2, 5) are added to edge (2, 8). EdgeAt needs the edges as they
        // were, so this comes before the indices are rewritten.
        uint64_t w = tri.vertices[0];
        for (const uint32_t x : tri.vertices) {
          if (x != v && x != t) w = x;
        }
        Edge *atV = EdgeAt(tri, v, w);
        Edge *atT = EdgeAt(tri, t, w);
        if (atV != nullptr && atT != nullptr && atV != atT) {
          for (const uint64_t other : atV->triangles) {
            if (other == index) continue;
            if (std::find(atT->triangles.begin(), atT->triangles.end(), other) == atT->triangles.end()) {
              atT->triangles.push_back(other);
            }
          }
        }
        tri.removed = 1;
      }
    }

    const std::vector<Edge *> edges = vertex.edges;
    for (Edge *edge : edges) {
      const std::vector<uint64_t> tris = edge->triangles;
      for (const uint64_t index : tris) {
        Triangle &tri = triangles_[index];
        if (tri.removed) continue;
        // Replacing the index in place keeps the winding. A triangle on two edges of v comes round
        // twice; the second time it holds no v, and FindOrAddEdge does not list it again.
        for (uint32_t &x : tri.vertices) {
          if (x == v) x = static_cast<uint32_t>(t);
        }
        const uint32_t *n = tri.vertices;
        if (n[0] == n[1] || n[1] == n[2] || n[0] == n[2]) {
          tri.removed = 1;
          continue;
        }
        tri.edges[0] = FindOrAddEdge(n[0], n[1], index);
        tri.edges[1] = FindOrAddEdge(n[1], n[2], index);
        tri.edges[2] = FindOrAddEdge(n[0], n[2], index);
      }
      const uint64_t other = edge->a == v ? edge->b : edge->a;
      auto &list = vertices_[other].edges;
      list.erase(std::remove(list.begin(), list.end(), edge), list.end());
    }
    vertex.edges.clear();
    vertex.removed = 1;
    // The target's stored cost no longer fits its surroundings, so it may not be collapsed itself
    // until Reanalyze clears the lock. It can still receive other vertices.
    vertices_[t].locked = 1;
    ++removedCount;
  }

  output_.clear();
  for (const Triangle &tri : triangles_) {
    if (!tri.removed) output_.insert(output_.end(), tri.vertices, tri.vertices + 3);
  }
  return removedCount;
}

}  // namespace MovenaGL
