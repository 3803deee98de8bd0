// The mesh-building toolkit for procedurally shaped geometry. An instance owns scratch arrays
// that an owner rebuilding its geometry every frame reuses; the static builders around it
// (grid indices, polygon triangulation, icosahedral polyhedra) work on the caller's storage.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/bsl_object.h"
#include "system/object/s_array.h"

namespace MovenaGL {

class S3DMaterial;
class S3DRenderBufferInterface;

class S3DMeshShaper : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshShaper)

 public:
  // Grid flags, shared by the grid, ribbon and tube builders.
  enum : uint32_t {
    GridWrapColumns = 0x01,  // an extra quad joins the last column of every row to the first
    GridWrapRows = 0x02,     // an extra strip joins the last row to the first; no end fans
    GridTopApex = 0x10,      // vertex 0 is a single apex joined to the first row by a fan
    GridBottomApex = 0x20,   // the last vertex is a single apex joined to the last row
    GridFlipWinding = 0x40,  // swaps the second and third index of every triangle
  };

  // What the grid index generator writes.
  struct GridLayout {
    uint64_t triangleCount = 0;  // triangles in total
    uint64_t vertexCount = 0;    // vertices of the whole mesh
    uint64_t firstRowStart = 0;  // first vertex of the first grid row (1 after a top apex)
    uint64_t wrapLimit = 0;      // a row start at or past this wraps to firstRowStart
    uint64_t stripCount = 0;     // quad strips between consecutive vertex rows
  };

  struct Vec4 {
    float x, y, z, w;
  };
  struct TexCoord {
    float u, v;
  };
  struct ColorPair {
    uint32_t multiply, add;
  };
  struct CellRect {
    float left, top, right, bottom;
  };

  // A small triangle mesh on the unit sphere with vertex adjacency: the icosahedron,
  // optionally split four-fold any number of times.
  struct Icosphere {
    struct Point {
      float x, y, z;
    };
    struct Face {
      uint64_t index[3];  // counter-clockwise seen from outside
    };
    // At most six entries; every vertex of these shapes has five or six.
    struct NeighborList {
      uint64_t count;
      uint64_t items[6];
    };

    SSystem::SArray<Point> vertices;
    SSystem::SArray<Face> faces;
    SSystem::SArray<NeighborList> neighbors;
    SSystem::SArray<NeighborList> previousNeighbors;  // scratch while subdividing
    SSystem::SArray<NeighborList> midpoints;          // scratch while subdividing

    Icosphere() = default;
    Icosphere(const Icosphere &) = delete;
    Icosphere &operator=(const Icosphere &) = delete;
    ~Icosphere();

    // Replaces the contents with the 12-vertex, 20-face icosahedron. False when memory ran
    // out (the shape is then empty).
    bool MakeIcosahedron();
    // Splits every triangle into four, new vertices pushed onto the sphere. False when memory
    // ran out or the shape would pass the arrays' 32-bit counts (the shape is then empty).
    bool Subdivide();
    // One polygon per vertex (its neighbours' near thirds) and then one hexagon per face:
    // the truncation of the shape. False when memory ran out.
    struct TruncatedPolygon {
      uint64_t cornerCount;  // 5 or 6 for these shapes
      Point center;
      Point corners[6];
    };
    static bool MakeTruncatedPolygons(SSystem::SArray<TruncatedPolygon> &output,
                                      const Icosphere &sphere);
  };

  S3DMeshShaper() = default;
  S3DMeshShaper(const S3DMeshShaper &) = delete;
  S3DMeshShaper &operator=(const S3DMeshShaper &) = delete;
  ~S3DMeshShaper() override;

  // Hands a grid of columns x rows cells to the buffer as one indexed triangle list. The
  // vertex arrays (positions 16 bytes a vertex; normals 16, texture coordinates 8 and colour
  // pairs 8, each may be null) are passed through in the order the grid layout describes.
  // 0 when added; 1 when the grid has no triangle or is too large for 32-bit indices;
  // otherwise the buffer's result.
  int32_t AddGridMesh(S3DRenderBufferInterface *buffer, S3DMaterial *material, uint32_t flags,
                      uint64_t columns, uint64_t rows, const float *positions,
                      const float *normals, const float *texCoords, const uint32_t *colours);
  // Writes the layout's triangles (three indices each) into indices, which has room for
  // layout.triangleCount triangles.
  static void MakeGridIndices(uint32_t flags, uint64_t columns, const GridLayout &layout,
                              uint32_t *indices);

  // Cuts a simple polygon in 3D (points 16 bytes apart, in order, roughly in one plane) into
  // triangles by ear clipping, appending three indices a triangle to output. Returns the
  // output's count, or 0 (output untouched) for fewer than 3 corners, more than
  // kMaxPolygonCorners or a point that is not finite.
  static uint64_t TriangulatePolygon(SSystem::SArray<uint32_t> &output,
                                     SSystem::SArray<uint32_t> &work, const float *points,
                                     uint64_t count);
  // Whether the ear at corner i (normal n) holds another remaining corner inside it or
  // within tolerance of one of its edges. work holds the (previous, next) pairs.
  static bool IsEarBlocked(uint32_t i, const SSystem::SArray<uint32_t> &work, const float n[3],
                           const float *points, float tolerance);
  static constexpr uint64_t kMaxPolygonCorners = 65536;

  // Scratch arrays; they only grow, and a grown array's old contents are dropped.
  SSystem::SArray<Vec4> positions;
  SSystem::SArray<Vec4> normals;
  SSystem::SArray<TexCoord> texCoords;
  SSystem::SArray<ColorPair> colors;
  SSystem::SArray<uint32_t> indices;
  SSystem::SArray<CellRect> cellRects;

  // Makes sure a scratch array holds at least `needed` elements: a short array is replaced by
  // a zero-filled block of `needed` rounded up to `step`, with count and capacity both that
  // size. False (array emptied) when the size cannot be represented or allocated.
  template <class T>
  static bool GrowScratch(SSystem::SArray<T> &array, uint64_t needed, uint32_t step);
};

template <class T>
bool S3DMeshShaper::GrowScratch(SSystem::SArray<T> &array, uint64_t needed, uint32_t step) {
  if (needed <= array.count) return true;
  array.Free();
  const uint64_t rounded = (needed + step - 1) / step * step;
  if (rounded > UINT32_MAX || rounded > SIZE_MAX / 2 / sizeof(T)) return false;
  void *block = std::calloc(static_cast<size_t>(rounded), sizeof(T));
  if (block == nullptr) return false;
  array.items = static_cast<T *>(block);
  array.count = static_cast<uint32_t>(rounded);
  array.capacity = static_cast<uint32_t>(rounded);
  return true;
}

}  // namespace MovenaGL
