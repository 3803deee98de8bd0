// The mesh-building toolkit for procedurally shaped geometry. An instance owns scratch arrays
// that an owner rebuilding its geometry every frame reuses (grid meshes, billboards, letters);
// the static builders around it (grid indices, direction rotations, lightning paths, beam
// ribbons and tubes, polygon triangulation, icosahedral polyhedra) work on the caller's
// storage. Rotation matrices are three rows of four floats, the fourth float of each row never
// read nor written; a vector v is transformed as M x v.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/bsl_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "system/object/s_array.h"

namespace MovenaGL {

class MGLImageObject;
class S3DMaterial;
class S3DRenderBufferInterface;
class S3DVertexBufferInterface;
struct PrimitiveBuffer;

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
  // The largest grid built: its scratch arrays then take about 300 MB (48 bytes a vertex,
  // 12 a triangle).
  static constexpr uint64_t kMaxGridVertices = uint64_t{1} << 22;
  static constexpr uint64_t kMaxGridTriangles = uint64_t{1} << 23;

  // What the grid index generator writes.
  struct GridLayout {
    uint64_t triangleCount = 0;  // triangles in total
    uint64_t vertexCount = 0;    // vertices of the whole mesh
    uint64_t firstRowStart = 0;  // first vertex of the first grid row (1 after a top apex)
    uint64_t wrapLimit = 0;      // a row start at or past this wraps to firstRowStart
    uint64_t stripCount = 0;     // quad strips between consecutive vertex rows
  };

  using Vec4 = MGLVector4;
  struct TexCoord {
    float u, v;
  };
  struct ColorPair {
    uint32_t multiply, add;
  };

  // A growing jagged path: each segment of a smooth path is cut into at most 16 joints whose
  // ends are pushed sideways by a slowly wandering wave plus a random jitter. Every point keeps
  // its path parameter: 0 for the first point, s + t for the joints of the s-th segment added.
  struct ThunderParams {
    double jointAmplitude;  // amplitude of the per-joint jitter
    double jointLength;     // target length of one joint
    double waveAmplitude;   // amplitude of the wave offsets
    double waveLength;      // distance after which the wave picks new targets
  };
  struct ThunderContext {
    SSystem::SArray<Vec4> points;  // fourth float always 0
    SSystem::SArray<double> params;
    uint64_t segmentCounter = 0;
    float lastPoint[3] = {};  // the last source point given, not the jittered one
    double waveTargetA = 0, waveTargetB = 0;
    double wavePreviousA = 0, wavePreviousB = 0;
    double waveDistance = 0;

    // Starts a new path at point (arrays emptied, storage kept). False when memory ran out
    // (the path is then empty).
    bool Begin(int32_t &seed, const double point[3], const ThunderParams &params);
    // Appends the joints of the segment from lastPoint to point; a point closer than 1e-7 is
    // ignored. False (nothing added) when memory ran out.
    bool AddPoint(int32_t &seed, const double point[3], const ThunderParams &params);
    // Drops the points of the oldest n source segments and shifts the parameters down by n.
    void DropSegments(uint64_t n);
  };

  // Beam ribbons: a flat band along a polyline that turns its face towards the viewer, cut
  // across its width into colour bands.
  enum : uint8_t {
    RibbonClosedLoop = 0x01,  // the last point joins the first
  };
  struct RibbonParams {
    uint8_t ribbonFlags;
    float uScale;  // texture u across the whole width
    float vScale;  // texture v per unit of path length
    float vStart;  // texture v at the first point
    float zBias;   // every vertex moves this far along the normalised view vector
    const uint32_t *bandColors;  // two colours a band (multiply 0xAARRGGBB, add); null: white
    uint64_t bandCount;          // at least 2; band 0 is the centre line
    const float *bandLevels;     // may be null; entry j (1 ... b - 1) is band j's width fraction
  };

  // Beam tubes: rings along a polyline that do not twist, optionally closed by hemispheres.
  enum : uint32_t {
    TubeTopCap = 0x01,   // a hemisphere before the first point
    TubeTailCap = 0x02,  // a hemisphere after the last point
  };
  struct TubeParams {
    uint32_t tubeFlags;
    float radius;              // times the point's thickness when thicknesses are given
    uint64_t ringVertexCount;  // vertices a ring, at least 2
    uint64_t capRingCount;     // rings a hemisphere
    float uScale;              // texture u around the ring
    float vScale;              // texture v per unit of path length
    float uStart;              // texture u of vertex 0 of every ring
    float vStart;              // texture v of the first ring
    float capV;                // texture v one hemisphere covers
    uint32_t color;            // multiply colour 0xAARRGGBB
    uint32_t addColor;
  };

  // Billboards: quads of an image frame's size at 3D positions, facing the viewer or a given
  // direction.
  struct BillboardParams {
    MGLImageObject *image;      // its frames are the cells
    float originX, originY;     // the frame's pixel placed at the position
    float scaleX, scaleY;       // size of one pixel in scene units
    float angle;                // roll of the quad in its plane, degrees
    float depthOffset;          // push away from the view position (0: none)
  };

  // Letters: quads referencing regions of font atlases.
  enum : uint32_t {
    LetterFaceDirection = 0x01,  // each letter faces its own direction
  };
  struct LetterRecord {
    MGLImageObject *image;  // may be null
    int64_t frame;          // below zero: the current frame
    int32_t x, y, width, height;  // the letter's rectangle in its image, pixels
    float originX, originY;       // the rectangle's pixel placed at position
    float position[3];
    uint32_t mulColor, addColor;
    float scaleX, scaleY;
    float direction[4];  // facing direction and a roll in radians
  };
  struct LetteringParams {
    MGLMatrix3x4 basis;  // columns: pixel columns, pixel rows, viewing axis
    float viewPosition[3];
    float angle;        // roll of the whole text, degrees
    float depthOffset;  // letters are pushed away from the view position by this distance
    uint32_t letterFlags;
    uint64_t renderFlags;  // material choice, as for billboards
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

  // M <- M x R(d), R(d) the frame of the direction (a pitch about X, then a yaw about Y):
  // from the identity, +Z is carried onto d / |d|. A zero direction changes nothing.
  static void RotateToDirection(MGLMatrix3x4 &matrix, const float direction[3]);
  // M <- M x R(d)^-1: from the identity, d / |d| is carried onto +Z.
  static void RotateFromDirection(MGLMatrix3x4 &matrix, const float direction[3]);
  // The rotation by the angle of the given sine and cosine about the axis, counter-clockwise
  // when the axis points at the viewer; a zero axis gives the rotation about Z.
  static void MakeAxisRotation(double sine, double cosine, MGLMatrix3x4 &output,
                               const float axis[3]);
  // The rotation that turns from onto to; parallel directions give the identity, opposite
  // ones a half turn.
  static void MakeRotationBetween(MGLMatrix3x4 &output, const float from[3], const float to[3]);

  // A ribbon of N points (16 bytes apart, the fourth float copied to the centre vertex) with
  // a width each and optional alphas, in one primitive buffer of the vertex buffer. 0 when
  // added; 1 when there is nothing to build or it would pass 32-bit indices; otherwise the
  // buffer's result.
  static int32_t AddBeamRibbon(S3DVertexBufferInterface *buffer, const float view[3],
                               const RibbonParams &params, uint64_t count, const float *points,
                               const float *widths, const uint32_t *alphas);
  // Writes the ribbon's count x (2b - 1) vertices into the locked storage.
  static void FillBeamRibbon(const PrimitiveBuffer &lock, const float view[3],
                             const RibbonParams &params, uint64_t count, const float *points,
                             const float *widths, const uint32_t *alphas);
  // A tube of rings along N points; up gives the direction of vertex 0 of the first ring.
  // Results as for ribbons.
  static int32_t AddBeamTube(S3DVertexBufferInterface *buffer, const TubeParams &params,
                             const float up[3], uint64_t count, const float *points,
                             const float *thicknesses, const uint32_t *alphas, bool insideOut);
  static void FillBeamTube(const PrimitiveBuffer &lock, const TubeParams &params,
                           const float up[3], uint64_t count, const float *points,
                           const float *thicknesses, const uint32_t *alphas, bool insideOut);

  // Draws N billboards into the buffer: one triangle list when the image's frames share an
  // atlas, else one a run of equal frames. positions are 16 bytes apart; frame indices,
  // colour pairs, scales, directions (x, y, z, roll) and stretches may be null. 0 when added
  // (also for N = 0 and in the per-frame path); 1 without an image, or when the
  // arrays cannot be had; otherwise the buffer's result.
  int32_t AddBillboards(S3DRenderBufferInterface *buffer, const MGLMatrix3x4 &basis,
                        const float viewPosition[3], uint64_t renderFlags,
                        const BillboardParams &params, uint64_t count, const float *positionArray,
                        const uint64_t *frameIndices, const uint32_t *colorArray,
                        const float *scales, const float *directions, const float *stretches);
  // Writes 4N vertices and 6N indices for the billboards; frames at or past frameCount show
  // frame 0, and the texture coordinates are the frame rectangles' pixels.
  static void FillBillboards(Vec4 *positionOut, Vec4 *normalOut, TexCoord *texCoordOut,
                             ColorPair *colorOut, uint32_t *indexOut, const MGLMatrix3x4 &basis,
                             const float viewPosition[3], const BillboardParams &params,
                             const MGLRect *frames, uint64_t frameCount, uint64_t count,
                             const float *positionArray, const uint64_t *frameIndices,
                             const uint32_t *colorArray, const float *scales,
                             const float *directions, const float *stretches);
  // The four corners of the image's quad, frame pixels (0, 0), (w, 0), (0, h), (w, h), in
  // the plane of the basis's first two columns.
  static void ComputeBillboardCorners(const BillboardParams &params, Vec4 corners[4],
                                      const MGLMatrix3x4 &basis);

  // Draws the letters, one triangle list for every run of consecutive letters on the same
  // atlas; letters without image or atlas are skipped. 0; 1 when the scratch arrays cannot be
  // had.
  int32_t AddLetters(S3DRenderBufferInterface *buffer, const LetteringParams &params,
                     uint64_t count, const LetterRecord *letters);
  // One run: offsets are the letters' places in the atlas. 0; 1 when the arrays cannot be had.
  int32_t AddLetterRun(S3DRenderBufferInterface *buffer, const LetteringParams &params,
                       MGLImageObject *atlas, uint64_t count, const MGLRect *offsets,
                       const LetterRecord *letters);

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
  SSystem::SArray<MGLRect> cellRects;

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
