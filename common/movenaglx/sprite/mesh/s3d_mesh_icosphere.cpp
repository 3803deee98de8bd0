// The icosahedron on the unit sphere, its four-fold subdivision and its truncation.
#include <cmath>
#include <cstring>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

using IcoPoint = S3DMeshShaper::Icosphere::Point;
using IcoNeighbors = S3DMeshShaper::Icosphere::NeighborList;

// Lower ring at y = -0.5, upper ring at y = 0.5, azimuth from +Z towards +X.
constexpr IcoPoint kIcosahedronVertices[12] = {
    {0.0f, -1.0f, 0.0f},
    {0.866025388f, -0.5f, 0.0f},
    {0.267616570f, -0.5f, 0.823639095f},
    {-0.700629234f, -0.5f, 0.509036958f},
    {-0.700629234f, -0.5f, -0.509036958f},
    {0.267616570f, -0.5f, -0.823639095f},
    {0.700629234f, 0.5f, 0.509036958f},
    {-0.267616570f, 0.5f, 0.823639095f},
    {-0.866025388f, 0.5f, 1.06057525e-16f},
    {-0.267616570f, 0.5f, -0.823639095f},
    {0.700629234f, 0.5f, -0.509036958f},
    {0.0f, 1.0f, 0.0f},
};

// Five groups of four, one for each step round the y axis: a triangle at the bottom, two in the
// belt and one at the top. Corners run counterclockwise seen from outside, and Subdivide hands
// that order on to the faces it makes.
constexpr uint64_t kIcosahedronFaces[20][3] = {
    {0, 1, 2},  {1, 6, 2},  {2, 6, 7},  {6, 11, 7}, {0, 2, 3},  {2, 7, 3},  {3, 7, 8},
    {7, 11, 8}, {0, 3, 4},  {3, 8, 4},  {4, 8, 9},  {8, 11, 9}, {0, 4, 5},  {4, 9, 5},
    {5, 9, 10}, {9, 11, 10}, {0, 5, 1},  {5, 10, 1}, {1, 10, 6}, {10, 11, 6},
};

// Appends q to p's list when absent; a full list takes nothing more.
void IcoAddNeighbor(IcoNeighbors &list, uint64_t q) {
  for (uint64_t k = 0; k < list.count; ++k) {
    if (list.items[k] == q) return;
  }
  // Six is enough for these meshes: the 12 original vertices have five neighbours, and a vertex
  // made on an edge has six.
  if (list.count < 6) list.items[list.count++] = q;
}

// The edges of triangle (t0, t1, t2) in order, each both ways.
void IcoAddTriangleEdges(SSystem::SArray<IcoNeighbors> &neighbors, uint64_t t0, uint64_t t1,
                         uint64_t t2) {
  const uint64_t edges[3][2] = {{t0, t1}, {t1, t2}, {t2, t0}};
  for (const auto &edge : edges) {
    // Edges with an index outside the list array are skipped, so a bad face adds no links instead
    // of writing out of bounds.
    if (edge[0] >= neighbors.count || edge[1] >= neighbors.count) continue;
    IcoAddNeighbor(neighbors.items[edge[0]], edge[1]);
    IcoAddNeighbor(neighbors.items[edge[1]], edge[0]);
  }
}

// The slot of q in p's list, or -1.
int IcoSlotOf(const IcoNeighbors &list, uint64_t q) {
  for (uint64_t k = 0; k < list.count; ++k) {
    if (list.items[k] == q) return static_cast<int>(k);
  }
  return -1;
}

// Replaces the whole content of the target with a raw copy, which needs NeighborList to stay plain
// data. False means that no copy was made.
bool IcoCopyLists(SSystem::SArray<IcoNeighbors> &to, const SSystem::SArray<IcoNeighbors> &from) {
  if (!to.SetLength(0) || !to.Reserve(from.count)) return false;
  if (from.count != 0) std::memcpy(to.items, from.items, sizeof(IcoNeighbors) * from.count);
  to.count = from.count;
  return true;
}

IcoPoint IcoSub(IcoPoint a, IcoPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
IcoPoint IcoAdd(IcoPoint a, IcoPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
IcoPoint IcoScale(IcoPoint a, float s) { return {a.x * s, a.y * s, a.z * s}; }
IcoPoint IcoDivide(IcoPoint a, float s) { return {a.x / s, a.y / s, a.z / s}; }
IcoPoint IcoCross(IcoPoint a, IcoPoint b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float IcoDot(IcoPoint a, IcoPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

S3DMeshShaper::Icosphere::~Icosphere() {
  midpoints.Free();
  previousNeighbors.Free();
  neighbors.Free();
  faces.Free();
  vertices.Free();
}

bool S3DMeshShaper::Icosphere::MakeIcosahedron() {
  vertices.SetLength(0);
  faces.SetLength(0);
  neighbors.SetLength(0);
  // All or nothing: if one array can't be had, all three are emptied, so no partly built mesh is
  // left.
  if (!vertices.Reserve(12) || !faces.Reserve(20) || !neighbors.SetLength(12)) {
    vertices.SetLength(0);
    faces.SetLength(0);
    neighbors.SetLength(0);
    return false;
  }
  for (const IcoPoint &p : kIcosahedronVertices) vertices.Add(p);
  for (const auto &f : kIcosahedronFaces) faces.Add(Face{{f[0], f[1], f[2]}});
  for (uint32_t f = 0; f < faces.count; ++f) {
    IcoAddTriangleEdges(neighbors, faces.items[f].index[0], faces.items[f].index[1],
                        faces.items[f].index[2]);
  }
  return true;
}

bool S3DMeshShaper::Icosphere::Subdivide() {
  // The counts before the split. Old vertices keep their indices below v and midpoints get indices
  // from v up, which several tests below rely on.
  const uint64_t v = vertices.count, f = faces.count;
  auto fail = [this]() {
    vertices.SetLength(0);
    faces.SetLength(0);
    neighbors.SetLength(0);
    return false;
  };
  // Every edge gives a new vertex and every face three new faces.
  uint64_t edges = 0;
  for (uint32_t i = 0; i < neighbors.count; ++i) edges += neighbors.items[i].count;
  // Each edge stands in the lists of both its ends, hence the halving. The icosahedron has 60
  // entries, so 30 edges, and goes from 12 to 42 vertices and from 20 to 80 faces.
  if (v + edges / 2 > UINT32_MAX || 4 * f > UINT32_MAX || neighbors.count != v) return fail();
  // neighbors is about to be rebuilt, so the old lists are kept aside. midpoints has the same
  // shape: its slot s for vertex i holds the midpoint of the edge from i to slot s of the old
  // list.
  if (!IcoCopyLists(previousNeighbors, neighbors) || !vertices.Reserve(2 * v) ||
      !IcoCopyLists(midpoints, neighbors)) {
    return fail();
  }
  for (uint32_t i = 0; i < midpoints.count; ++i) {
    // Zero stands for "not made yet", which is unambiguous because a midpoint's index is at least
    // v.
    for (uint64_t &slot : midpoints.items[i].items) slot = 0;
  }

  for (uint64_t i = 0; i < v; ++i) {
    const IcoNeighbors &list = previousNeighbors.items[i];
    for (uint64_t s = 0; s < list.count; ++s) {
      // The edge was already split from its other end; without this test each edge would get two
      // midpoints and the faces would come apart.
      if (midpoints.items[i].items[s] >= v) continue;
      const uint64_t n = list.items[s];
      if (n >= v) continue;
      IcoPoint m = IcoAdd(vertices.items[i], vertices.items[n]);
      const float length = std::sqrt(IcoDot(m, m));
      // Pushes the midpoint out onto the unit sphere. Two opposite points add up to zero and have
      // no such direction, so their midpoint is left at the centre.
      if (length != 0) m = IcoDivide(m, length);
      const int64_t index = vertices.Add(m);
      if (index < 0) return fail();
      midpoints.items[i].items[s] = static_cast<uint64_t>(index);
      const int back = IcoSlotOf(previousNeighbors.items[n], i);
      if (back >= 0) midpoints.items[n].items[back] = static_cast<uint64_t>(index);
    }
  }

  // After the split an old vertex borders the midpoints of its former edges, so the midpoint lists
  // become its new neighbour lists as they are. The new vertices get theirs from the faces below.
  if (!IcoCopyLists(neighbors, midpoints) || !neighbors.SetLength(vertices.count) ||
      !faces.Reserve(4 * f)) {
    return fail();
  }
  // The midpoint of edge a-b, or a itself when the edge is unknown (a broken mesh).
  auto midpointOf = [this](uint64_t a, uint64_t b) -> uint64_t {
    const int slot = IcoSlotOf(previousNeighbors.items[a], b);
    return slot < 0 ? a : midpoints.items[a].items[slot];
  };
  for (uint64_t face = 0; face < f; ++face) {
    const uint64_t a = faces.items[face].index[0], b = faces.items[face].index[1],
                   c = faces.items[face].index[2];
    // Checked before midpointOf, which indexes the old lists with these values.
    if (a >= v || b >= v || c >= v) return fail();
    const uint64_t ab = midpointOf(a, b), bc = midpointOf(b, c), ca = midpointOf(c, a);
    IcoAddTriangleEdges(neighbors, a, ab, ca);
    IcoAddTriangleEdges(neighbors, b, bc, ab);
    IcoAddTriangleEdges(neighbors, c, ca, bc);
    IcoAddTriangleEdges(neighbors, ab, bc, ca);
    // The middle triangle takes the parent's place and the three corner triangles go to the end.
    // The loop stops at the old count f, so none of them is split again in the same call.
    faces.items[face] = Face{{ab, bc, ca}};
    faces.Add(Face{{a, ab, ca}});
    faces.Add(Face{{b, bc, ab}});
    faces.Add(Face{{c, ca, bc}});
  }
  return true;
}

// Cuts every edge at its thirds. The output holds the polygons around the vertices first, then one
// hexagon for each valid face; the plain icosahedron gives 12 pentagons and 20 hexagons. On false
// the output is empty.
bool S3DMeshShaper::Icosphere::MakeTruncatedPolygons(SSystem::SArray<TruncatedPolygon> &output,
                                                     const Icosphere &sphere) {
  output.SetLength(0);
  const uint64_t v = sphere.vertices.count, f = sphere.faces.count;
  if (!output.Reserve(v + f)) return false;
  for (uint64_t i = 0; i < v && i < sphere.neighbors.count; ++i) {
    const IcoNeighbors &list = sphere.neighbors.items[i];
    const IcoPoint centre = sphere.vertices.items[i];
    TruncatedPolygon polygon{};
    for (uint64_t j = 0; j < list.count && j < 6; ++j) {
      if (list.items[j] >= v) continue;
      const IcoPoint toward = IcoSub(sphere.vertices.items[list.items[j]], centre);
      // One third of the way to the neighbour is the same point that the face loop below reaches
      // as a third or two thirds of that edge, so neighbouring polygons meet there.
      polygon.corners[polygon.cornerCount++] = IcoAdd(centre, IcoDivide(toward, 3.0f));
    }
    const uint64_t k = polygon.cornerCount;
    IcoPoint *c = polygon.corners;
    // Order the corners around the vertex: each next one is the nearest to the one before.
    for (uint64_t j = 2; j < k; ++j) {
      // Corners 0 and 1 stay where they are: a vertex's first two neighbours come from the first
      // triangle that touched it, so they already lie side by side.
      uint64_t best = j;
      float bestDistance = 1e9f;
      for (uint64_t m = j; m < k; ++m) {
        const IcoPoint d = IcoSub(c[m], c[j - 1]);
        const float distance = IcoDot(d, d);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = m;
        }
      }
      const IcoPoint swap = c[j];
      c[j] = c[best];
      c[best] = swap;
    }
    IcoPoint sum{0, 0, 0};
    for (uint64_t j = 0; j < k; ++j) sum = IcoAdd(sum, c[j]);
    // The mesh is centred on the origin, so sum points outwards. A negative product means that the
    // corners run clockwise seen from outside, and they are reversed to match the winding of the
    // faces.
    if (k >= 3 && IcoDot(IcoCross(IcoSub(c[1], c[0]), IcoSub(c[2], c[0])), sum) < 0) {
      for (uint64_t lo = 0, hi = k - 1; lo < hi; ++lo, --hi) {
        const IcoPoint swap = c[lo];
        c[lo] = c[hi];
        c[hi] = swap;
      }
    }
    // A vertex without usable neighbours still gives a polygon, with no corners and its own
    // position as centre, which also avoids dividing by zero.
    polygon.center = k == 0 ? centre : IcoDivide(sum, static_cast<float>(k));
    output.Add(polygon);
  }
  for (uint64_t face = 0; face < f; ++face) {
    const uint64_t *index = sphere.faces.items[face].index;
    if (index[0] >= v || index[1] >= v || index[2] >= v) continue;
    const IcoPoint a = sphere.vertices.items[index[0]], b = sphere.vertices.items[index[1]],
                   c = sphere.vertices.items[index[2]];
    const IcoPoint ab = IcoSub(b, a), bc = IcoSub(c, b), ca = IcoSub(a, c);
    TruncatedPolygon polygon{};
    polygon.cornerCount = 6;
    // Walks the edges a-b, b-c and c-a, taking the points at one and two thirds of each, so the
    // hexagon inherits the face's winding. On an edge from 0 to 3 these are 1 and 2.
    polygon.corners[0] = IcoAdd(a, IcoDivide(ab, 3.0f));
    polygon.corners[1] = IcoAdd(a, IcoDivide(IcoScale(ab, 2.0f), 3.0f));
    polygon.corners[2] = IcoAdd(b, IcoDivide(bc, 3.0f));
    polygon.corners[3] = IcoAdd(b, IcoDivide(IcoScale(bc, 2.0f), 3.0f));
    polygon.corners[4] = IcoAdd(c, IcoDivide(ca, 3.0f));
    polygon.corners[5] = IcoAdd(c, IcoDivide(IcoScale(ca, 2.0f), 3.0f));
    polygon.center = IcoDivide(IcoAdd(IcoAdd(a, b), c), 3.0f);
    output.Add(polygon);
  }
  return true;
}

}  // namespace MovenaGL
