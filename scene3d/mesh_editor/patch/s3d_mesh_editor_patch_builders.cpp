// The drawable quads of a patch's grid: shared used vertices, split along creases and marked
// edges or not, or four vertices of its own to each cell.
#include <cmath>
#include <utility>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"

namespace MovenaGL {

namespace {

using Patch = S3DMeshEditor::Patch;
using Tessellation = S3DMeshEditor::PatchTessellation;
using Vector3 = Patch::Vector3;

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The corners of a cell's shared edge towards direction k (above, right, left, below), and the
// neighbour's corners that meet them; the directions that touch each corner.
constexpr int kEdge[4][2] = {{0, 1}, {1, 3}, {0, 2}, {2, 3}};
// Entry i of a row here meets entry i of the same row in kEdge. Upwards, corners 0 and 1 of a cell
// lie on corners 2 and 3 of the cell above. Both tables depend on the corner order that
// CellCorners writes.
constexpr int kNeighbourEdge[4][2] = {{2, 3}, {0, 2}, {1, 3}, {0, 1}};
// Corner 0 lies on the edges above (0) and to the left (2), corner 3 on those to the right (1) and
// below (3).
constexpr int kTouching[4][2] = {{0, 2}, {0, 1}, {2, 3}, {1, 3}};

float Distance(const Vector3 &a, const Vector3 &b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}
// Exact comparison, with no tolerance: a NaN coordinate never matches, not even itself.
bool Same(const Vector3 &a, const Vector3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
float Dot(const Vector3 &a, const Vector3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Corner order (l, c), (l, c + 1), (l + 1, c), (l + 1, c + 1), wrapping at the grid's ends.
void CellCorners(uint64_t columns, uint64_t lines, uint64_t l, uint64_t c, uint64_t corners[4]) {
  const uint64_t right = c + 1 >= columns ? 0 : c + 1;
  const uint64_t below = l + 1 >= lines ? 0 : l + 1;
  corners[0] = l * columns + c;
  corners[1] = l * columns + right;
  corners[2] = below * columns + c;
  corners[3] = below * columns + right;
}

// A reversed cell is written mirrored; the shifter then turns the corners round the ring.
void WriteQuad(uint32_t *out, const uint32_t q[4], uint8_t faceMap, uint8_t shifter) {
  uint32_t w[4] = {q[0], q[1], q[2], q[3]};
  // Swapping left and right in both rows reverses the winding. Callers skip cells with face map 0,
  // so any value other than 0 and 1 is mirrored here.
  if (faceMap != 1) w[0] = q[1], w[1] = q[0], w[2] = q[3], w[3] = q[2];
  const unsigned r = shifter & 3u;
  if (r != 0) {
    // Corners are stored row by row, so 3 and 2 trade places to walk round the cell. With r = 1,
    // corners 10, 11, 14, 15 give the ring 10, 11, 15, 14 and come out as 11, 15, 10, 14: same
    // winding, different start.
    const uint32_t ring[4] = {w[0], w[1], w[3], w[2]};
    w[0] = ring[r];
    w[1] = ring[(r + 1) & 3];
    w[2] = ring[(r - 1) & 3];
    // For r from 0 to 3, r ^ 2 equals (r + 2) & 3, the ring corner opposite the first one.
    w[3] = ring[r ^ 2];
  }
  for (int k = 0; k < 4; ++k) out[k] = w[k];
}

// The corners' shared vertices; false when face maps changed behind the used-vertex data and
// a corner has none (its quad would name a vertex past the output).
bool UsedCornersOf(const Patch &patch, const uint64_t corners[4], uint64_t used, uint32_t quad[4]) {
  for (int k = 0; k < 4; ++k) {
    quad[k] = patch.usedVertexIndex[static_cast<uint32_t>(corners[k])];
    // The bound is tested first because the second test reads usedVertices at that index. The used
    // vertex must also name this corner back, so a stale index entry is caught even when it is in
    // range.
    if (quad[k] >= used || patch.usedVertices[quad[k]] != corners[k]) return false;
  }
  return true;
}

// Only the counts go to zero; the arrays keep their length, so readers must go by the counts.
void ClearCounts(Tessellation &output) { output.vertexCount = output.indexCount = output.channelCount = 0; }

bool SizeVertices(Tessellation &output, uint64_t n) {
  // The product is taken in 64 bits, since vertices times channels can pass 32 bits even when each
  // of them fits.
  const uint64_t values = n * output.channels.count;
  if (n > UINT32_MAX || values > UINT32_MAX) return false;
  const uint32_t count = static_cast<uint32_t>(n);
  // The per-vertex arrays change length together and weights holds one value per channel for each
  // vertex. A failure part way leaves them at different lengths, which is why callers keep or set
  // the counts at zero then.
  return output.positions.SetLength(count) && output.normals.SetLength(count) && output.texCoords.SetLength(count) &&
         output.colors.SetLength(count) && output.sourceVertices.SetLength(count) &&
         output.weights.SetLength(static_cast<uint32_t>(values));
}

}  // namespace

namespace {

// What the builders share: the patch's grid, its drawn cells, and the copy of one vertex.
class PatchBuilder {
 public:
  PatchBuilder(const Patch &patch, Tessellation &output) : patch_(patch), out_(output) {
    bool valid = false;
    grid_ = patch.GetGridSize();
    // The arrays may be longer than the grid, because the faces of loose triangles follow the
    // grid's cells; they only must not be shorter.
    valid = grid_ <= patch.positions.count && grid_ <= patch.faceMaps.count && grid_ <= patch.faceNormals.count &&
            grid_ <= patch.faceShifter.count && grid_ <= patch.normals.count && grid_ <= patch.texCoords.count &&
            grid_ <= patch.colors.count;
    // Returning here leaves ok_ false and the cell counts at zero, so an empty grid never reaches
    // the subtractions below.
    if (!valid || grid_ == 0) return;
    // The masked ring bit itself is added as the extra line of cells, and the column bit is
    // shifted down for the same use. Three lines by four columns closed across the columns make 2
    // x 4 = 8 cells.
    cellLines_ = patch.lines - 1 + (patch.flags & Patch::kLineRing);
    cellColumns_ = patch.columns - 1 + ((patch.flags & Patch::kColumnRing) >> 1);
    cellCount_ = cellLines_ * cellColumns_;
    // Each cell takes four indices, so this bound lets every later cellCount_ * 4 fit in 32 bits.
    ok_ = cellCount_ <= UINT32_MAX / 4;
  }

  bool Ok() const { return ok_; }
  // The used-vertex data describes this grid.
  bool UsedDataFits() const {
    // The face sums run parallel to the used vertices, and the index has one entry for each grid
    // vertex.
    if (patch_.usedVertexIndex.count != grid_ || patch_.usedVertices.count != patch_.usedVertexFaceSum.count) return false;
    for (uint32_t i = 0; i < patch_.usedVertices.count; ++i) {
      if (patch_.usedVertices[i] >= grid_) return false;
    }
    for (uint32_t v = 0; v < patch_.usedVertexIndex.count; ++v) {
      // An entry equal to the count is accepted: it marks a vertex without a used one, and
      // UsedCornersOf turns it down cell by cell.
      if (patch_.usedVertexIndex[v] > patch_.usedVertices.count) return false;
    }
    return true;
  }
  uint64_t CellLines() const { return cellLines_; }
  uint64_t CellColumns() const { return cellColumns_; }
  uint64_t CellCount() const { return cellCount_; }

  // Copies grid vertex v to output slot i. The normal comes from the caller, since each builder
  // flips, replaces or sums it in its own way. The output must already have room for slot i.
  void CopyVertex(uint64_t i, uint64_t v, const Vector3 &normal) {
    const uint32_t at = static_cast<uint32_t>(i), from = static_cast<uint32_t>(v);
    const Vector3 &p = patch_.positions[from];
    out_.positions[at] = {p.x, p.y, p.z, 0.0f};
    out_.normals[at] = {normal.x, normal.y, normal.z, 0.0f};
    out_.texCoords[at] = {patch_.texCoords[from].u, patch_.texCoords[from].v};
    out_.colors[at] = {patch_.colors[from].first, patch_.colors[from].second};
    out_.sourceVertices[at] = v;
    const uint64_t vertices = patch_.GetVertexCount();
    for (uint32_t k = 0; k < out_.channels.count; ++k) {
      const uint64_t map = out_.channels[k];
      // The zero test guards the division, and the division checks that the whole map is stored
      // without a product that could overflow.
      const bool present = vertices != 0 && map < patch_.weightMapCount && map < patch_.weightMaps.count / vertices;
      // Output weights are interleaved by vertex while the patch keeps one map after another. With
      // two channels, vertex 3 writes slots 6 and 7. A channel naming an absent map gets 0.
      out_.weights[static_cast<uint32_t>(i * out_.channels.count + k)] =
          present ? patch_.weightMaps[static_cast<uint32_t>(map * vertices + v)] : 0.0f;
    }
  }

 private:
  // Held by reference, so a builder must not outlive the patch or the output it was made with.
  const Patch &patch_;
  Tessellation &out_;
  uint64_t grid_ = 0;
  uint64_t cellLines_ = 0, cellColumns_ = 0, cellCount_ = 0;
  bool ok_ = false;
};

}  // namespace

// Puts one vertex in the output for each used vertex, in the same order, so a usedVertexIndex
// entry is at once an output index. Any failure leaves vertexCount at 0, which is what the callers
// test.
void S3DMeshEditor::Patch::FillUsedVertices(PatchTessellation &output) const {
  PatchBuilder builder(*this, output);
  ClearCounts(output);
  if (!builder.Ok() || !builder.UsedDataFits()) return;
  if (!SizeVertices(output, usedVertices.count)) return;
  output.vertexCount = usedVertices.count;
  output.channelCount = output.channels.count;
  for (uint32_t i = 0; i < usedVertices.count; ++i) {
    Vector3 normal = normals[usedVertices[i]];
    // A low byte of 128 or more reads as negative, 200 as -56 for instance, and turns the normal
    // round.
    if (static_cast<int8_t>(usedVertexFaceSum[i]) < 0) normal = {-normal.x, -normal.y, -normal.z};
    builder.CopyVertex(i, usedVertices[i], normal);
  }
}

void S3DMeshEditor::Patch::BuildQuadIndices(PatchTessellation &output, const BuildOptions & /*options*/) const {
  // Must run before any cell is read: a vertex count above zero is the proof that UsedDataFits
  // held, and UsedCornersOf reads the arrays on that basis.
  FillUsedVertices(output);
  PatchBuilder builder(*this, output);
  if (output.vertexCount == 0 || !builder.Ok()) {
    ClearCounts(output);
    return;
  }
  // Room for every cell; the count is cut to the written part after the loop, since hidden cells
  // add nothing.
  if (!output.indices.SetLength(static_cast<uint32_t>(builder.CellCount() * 4))) return ClearCounts(output);
  const uint64_t used = output.vertexCount;
  uint32_t written = 0;
  for (uint64_t l = 0; l < builder.CellLines(); ++l) {
    for (uint64_t c = 0; c < builder.CellColumns(); ++c) {
      // Per-cell arrays have the stride of the full grid, not of cellColumns. In an open grid the
      // last entry of each line belongs to no drawn cell.
      const uint32_t cell = static_cast<uint32_t>(l * columns + c);
      if (faceMaps[cell] == 0) continue;
      uint64_t corners[4];
      CellCorners(columns, lines, l, c, corners);
      uint32_t quad[4];
      if (!UsedCornersOf(*this, corners, used, quad)) continue;
      WriteQuad(output.indices.items + written, quad, faceMaps[cell], faceShifter[cell]);
      written += 4;
    }
  }
  output.indices.count = written;
  output.indexCount = written;
}

// Gives every drawn cell four vertices of its own, so no normal is shared between cells and the
// used-vertex data isn't needed.
void S3DMeshEditor::Patch::BuildFlatQuads(PatchTessellation &output, const BuildOptions &options) const {
  PatchBuilder builder(*this, output);
  ClearCounts(output);
  if (!builder.Ok()) return;
  const uint64_t vertices = builder.CellCount() * 4;
  if (!SizeVertices(output, vertices) || !output.indices.SetLength(static_cast<uint32_t>(vertices))) return;
  output.channelCount = output.channels.count;
  // Only the all-flat method takes the cell's face normal; the others keep the grid's vertex
  // normals on the separate vertices.
  const bool faceNormal = (options.flags & kEdgeMethodMask) == kEdgeAllFlat;
  uint32_t written = 0;
  for (uint64_t l = 0; l < builder.CellLines(); ++l) {
    for (uint64_t c = 0; c < builder.CellColumns(); ++c) {
      const uint32_t cell = static_cast<uint32_t>(l * columns + c);
      const uint8_t faceMap = faceMaps[cell];
      if (faceMap == 0) continue;
      uint64_t corners[4];
      CellCorners(columns, lines, l, c, corners);
      uint32_t quad[4];
      for (int k = 0; k < 4; ++k) {
        Vector3 normal = faceNormal ? faceNormals[cell] : normals[static_cast<uint32_t>(corners[k])];
        if (faceMap != 1) normal = {-normal.x, -normal.y, -normal.z};
        builder.CopyVertex(written + k, corners[k], normal);
        // Vertices and indices advance together by four, so the third drawn cell owns vertices 8
        // to 11.
        quad[k] = written + k;
      }
      WriteQuad(output.indices.items + written, quad, faceMap, faceShifter[cell]);
      written += 4;
    }
  }
  output.vertexCount = output.indexCount = written;
  output.indices.count = written;
  // Skipped cells left a tail that was sized for but never filled; the vertex arrays shrink to
  // what was written.
  SizeVertices(output, written);
}

// Starts from the shared used vertices, then gives a cell its own copy of each corner that lies on
// a creased edge. Copies are appended past the shared vertices, which stay in place for the cells
// that still use them.
void S3DMeshEditor::Patch::BuildSmoothMesh(PatchTessellation &output, const BuildOptions &options) const {
  FillUsedVertices(output);
  PatchBuilder builder(*this, output);
  if (output.vertexCount == 0 || !builder.Ok()) {
    ClearCounts(output);
    return;
  }
  if (!output.indices.SetLength(static_cast<uint32_t>(builder.CellCount() * 4))) return ClearCounts(output);
  // Taken before copies are appended: vertexCount grows in the loop, but only indices below this
  // value have an entry in usedVertices.
  const uint64_t used = output.vertexCount;
  const uint64_t cellLines = builder.CellLines(), cellColumns = builder.CellColumns();
  const bool byAngle = (options.flags & kEdgeByAngle) != 0;
  // A crease is where the dot product falls below this cosine. At 60 degrees the limit is 0.5, so
  // normals with a dot product of 0.3 are creased. The comparison reads as an angle only for unit
  // normals.
  const float creaseCos = static_cast<float>(std::cos(static_cast<double>(options.edgeAngle) * kDegreesToRadians));
  uint32_t written = 0;
  for (uint64_t l = 0; l < cellLines; ++l) {
    for (uint64_t c = 0; c < cellColumns; ++c) {
      const uint32_t cell = static_cast<uint32_t>(l * columns + c);
      const uint8_t faceMap = faceMaps[cell];
      if (faceMap == 0) continue;
      uint64_t corners[4];
      CellCorners(columns, lines, l, c, corners);
      uint32_t quad[4];
      if (!UsedCornersOf(*this, corners, used, quad)) continue;

      // Neighbours wrap at the ends even when the grid is open; the distance test below decides
      // whether the two cells really meet there.
      const uint64_t neighbourAt[4][2] = {{l == 0 ? cellLines - 1 : l - 1, c},
                                          {l, c + 1 == cellColumns ? 0 : c + 1},
                                          {l, c == 0 ? cellColumns - 1 : c - 1},
                                          {l + 1 == cellLines ? 0 : l + 1, c}};
      bool connected[4] = {}, creased[4] = {};
      uint32_t neighbour[4] = {};
      for (int k = 0; k < 4; ++k) {
        uint64_t nl = neighbourAt[k][0], nc = neighbourAt[k][1];
        uint64_t other[4];
        CellCorners(columns, lines, nl, nc, other);
        const float gap =
            Distance(positions[static_cast<uint32_t>(corners[kEdge[k][0]])], positions[static_cast<uint32_t>(other[kNeighbourEdge[k][0]])]) +
            Distance(positions[static_cast<uint32_t>(corners[kEdge[k][1]])], positions[static_cast<uint32_t>(other[kNeighbourEdge[k][1]])]);
        // An edge that meets nothing is neither connected nor creased, so an open border causes no
        // split. A NaN distance fails the comparison and counts as unconnected.
        connected[k] = gap <= 0.00001f;
        if (!connected[k]) continue;
        // Past cells collapsed across the direction; a full turn comes back to this cell.
        const bool vertical = k == 0 || k == 3;
        // The step limit ends the walk when collapsed cells follow one another all the way round
        // without reaching this cell.
        for (uint64_t steps = 0; steps <= (vertical ? lines : columns) && !(nl == l && nc == c); ++steps) {
          const auto &p = positions;
          const bool collapsed =
              vertical ? Same(p[static_cast<uint32_t>(other[0])], p[static_cast<uint32_t>(other[2])]) &&
                             Same(p[static_cast<uint32_t>(other[1])], p[static_cast<uint32_t>(other[3])])
                       : Same(p[static_cast<uint32_t>(other[0])], p[static_cast<uint32_t>(other[1])]) &&
                             Same(p[static_cast<uint32_t>(other[2])], p[static_cast<uint32_t>(other[3])]);
          if (!collapsed) break;
          if (k == 0) nl = nl == 0 ? lines - 1 : nl - 1;
          if (k == 3) nl = nl + 1 >= lines ? 0 : nl + 1;
          if (k == 1) nc = nc + 1 >= columns ? 0 : nc + 1;
          if (k == 2) nc = nc == 0 ? columns - 1 : nc - 1;
          CellCorners(columns, lines, nl, nc, other);
        }
        neighbour[k] = static_cast<uint32_t>(nl * columns + nc);
        creased[k] = byAngle && Dot(faceNormals[cell], faceNormals[neighbour[k]]) < creaseCos;
        // A marked edge creases whatever the angle says, and also when creasing by angle is off.
        if (!creased[k]) creased[k] = HasMarkedEdge(corners[kEdge[k][0]], corners[kEdge[k][1]]);
      }

      const float sign = faceMap >= 128 ? -1.0f : 1.0f;
      // Remembers the corners already copied, so a corner where two creased edges meet gets one
      // new vertex, not two.
      bool split[4] = {};
      for (int k = 0; k < 4; ++k) {
        if (!creased[k]) continue;
        for (const int a : kEdge[k]) {
          if (split[a]) continue;
          split[a] = true;
          const Vector3 &own = faceNormals[cell];
          Vector3 sum{sign * own.x, sign * own.y, sign * own.z};
          // Adds the neighbours across this corner's two edges that are connected, uncreased and
          // drawn. With only the upper edge creased, corner 0 sums this cell and the left one;
          // with both creased it keeps this cell's normal alone.
          for (const int d : kTouching[a]) {
            if (!connected[d] || creased[d] || faceMaps[neighbour[d]] == 0) continue;
            const Vector3 &n = faceNormals[neighbour[d]];
            sum = {sum.x + sign * n.x, sum.y + sign * n.y, sum.z + sign * n.z};
          }
          const float length = std::sqrt(Dot(sum, sum));
          // Normals that cancel out leave a zero sum, which is kept as it is to avoid dividing by
          // zero.
          if (length > 0.0f) sum = {sum.x / length, sum.y / length, sum.z / length};
          const uint64_t added = output.vertexCount;
          // Grows by one vertex at a time and relies on SetLength keeping the earlier ones. On
          // failure the whole mesh is given up, not just this cell.
          if (!SizeVertices(output, added + 1)) return ClearCounts(output);
          builder.CopyVertex(added, corners[a], sum);
          output.vertexCount = added + 1;
          quad[a] = static_cast<uint32_t>(added);
        }
      }
      WriteQuad(output.indices.items + written, quad, faceMap, faceShifter[cell]);
      written += 4;
    }
  }
  output.indices.count = written;
  output.indexCount = written;
}

// Binary search for the first entry not below the pair, once for each order. It needs edges sorted
// by first, then second. With (2, 5) and (4, 7) stored, asking for (7, 4) misses at first and is
// found as (4, 7).
bool S3DMeshEditor::Patch::HasMarkedEdge(uint64_t first, uint64_t second) const {
  // Either way round: an edge is one whichever end a file named first.
  for (const auto &[a, b] : {std::pair{first, second}, std::pair{second, first}}) {
    uint32_t low = 0, high = edges.GetCount();
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      const S3DMeshEdgeEntry &e = edges[middle];
      if (e.first < a || (e.first == a && e.second < b)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    // The bound comes first, because low equals the count when the list is empty or every entry is
    // smaller.
    if (low < edges.GetCount() && edges[low].first == a && edges[low].second == b) return true;
  }
  return false;
}

}  // namespace MovenaGL
