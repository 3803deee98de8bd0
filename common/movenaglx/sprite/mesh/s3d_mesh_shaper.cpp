// The shaper object and its grid meshes.
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

// Builds the index list of a grid mesh and hands it to a render buffer with the caller's own
// vertex arrays. AddGridMesh works out the triangle and vertex counts from the flags, checks them,
// sizes the index scratch array and lets MakeGridIndices fill it. The generator does no bounds
// checks of its own, so its loops must emit exactly the triangle count computed beforehand; a
// change to one needs the matching change in the other.
BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshShaper, "MovenaGL::S3DMeshShaper", BSLObject)

S3DMeshShaper::~S3DMeshShaper() {
  // Reverse order of declaration.
  cellRects.Free();
  indices.Free();
  colors.Free();
  texCoords.Free();
  normals.Free();
  positions.Free();
}

int32_t S3DMeshShaper::AddGridMesh(S3DRenderBufferInterface *buffer, S3DMaterial *material,
                                   uint32_t flags, uint64_t columns, uint64_t rows,
                                   const float *positionArray, const float *normalArray,
                                   const float *texCoordArray, const uint32_t *colourArray) {
  if (buffer == nullptr) return 1;
  // Counts come from scene, model and save files: work in 128 bits and refuse anything whose
  // vertex count or index count does not fit the buffer's 32-bit counts.
  using Wide = unsigned __int128;
  const Wide c = columns;
  Wide r = rows;
  // Two triangles a cell plus two for the wrapping quad; half of this is one apex fan. Four
  // wrapped columns give 10 a strip and 5 a fan.
  const Wide perStrip = 2 * c + ((flags & GridWrapColumns) != 0 ? 2 : 0);
  Wide triangles = 0, vertices = 0, firstRowStart = 0, wrapLimit = 0, strips = 0;
  if ((flags & GridWrapRows) != 0) {
    triangles = (r + 1) * perStrip;
    vertices = wrapLimit = (c + 1) * (r + 1);
    strips = r + 1;
  } else {
    Wide apexes = 0;
    if ((flags & GridTopApex) != 0) {
      // An apex fan takes the place of one row of cells, so each apex needs a row to use up.
      if (r == 0) return 1;
      --r;
      firstRowStart = 1;
      apexes = 1;
      triangles = perStrip / 2;
    }
    if ((flags & GridBottomApex) != 0) {
      if (r == 0) return 1;
      --r;
      ++apexes;
      triangles += perStrip / 2;
    }
    const Wide gridVertices = (c + 1) * (r + 1);
    // Also the index of the bottom apex. Four columns and three rows with both apexes leave one
    // strip: 10 grid vertices, a limit of 11 and 12 vertices in all, the bottom apex being vertex
    // 11.
    wrapLimit = gridVertices + firstRowStart;
    vertices = gridVertices + apexes;
    strips = r;
    triangles += r * perStrip;
  }
  if (triangles == 0) return 1;
  // The scratch arrays are sized from these counts before anything is drawn: a grid of more
  // vertices or triangles than any scene draws is refused rather than given gigabytes.
  if (vertices > kMaxGridVertices || triangles > kMaxGridTriangles) return 1;

  GridLayout layout;
  layout.triangleCount = static_cast<uint64_t>(triangles);
  layout.vertexCount = static_cast<uint64_t>(vertices);
  layout.firstRowStart = static_cast<uint64_t>(firstRowStart);
  layout.wrapLimit = static_cast<uint64_t>(wrapLimit);
  layout.stripCount = static_cast<uint64_t>(strips);
  if (!GrowScratch(indices, layout.triangleCount * 3, 256)) return 1;
  MakeGridIndices(flags, columns, layout, indices.items);
  return buffer->AddIndexedTriangleList(material, 0, static_cast<uint32_t>(layout.triangleCount),
                                        static_cast<uint32_t>(layout.vertexCount), positionArray,
                                        normalArray, texCoordArray, colourArray, indices.items);
}

void S3DMeshShaper::MakeGridIndices(uint32_t flags, uint64_t columns, const GridLayout &layout,
                                    uint32_t *out) {
  const bool wrapColumns = (flags & GridWrapColumns) != 0;
  const bool wrapRows = (flags & GridWrapRows) != 0;
  const uint64_t c = columns;
  uint32_t *cursor = out;
  auto emit = [&cursor](uint64_t a, uint64_t b, uint64_t d) {
    cursor[0] = static_cast<uint32_t>(a);
    cursor[1] = static_cast<uint32_t>(b);
    cursor[2] = static_cast<uint32_t>(d);
    cursor += 3;
  };

  if (!wrapRows && (flags & GridTopApex) != 0) {
    for (uint64_t i = 0; i < c; ++i) emit(0, i + 2, i + 1);
    if (wrapColumns) emit(0, 1, c + 1);
  }
  uint64_t s = layout.firstRowStart;
  for (uint64_t strip = 0; strip < layout.stripCount; ++strip) {
    uint64_t n = s + c + 1;
    // Takes effect only when rows wrap: two columns and two rows give row starts 0, 3 and 6, and
    // the third strip's 9 comes back to 0.
    if (n >= layout.wrapLimit) n = n - layout.wrapLimit + layout.firstRowStart;
    for (uint64_t j = 0; j < c; ++j) {
      emit(s + j, s + j + 1, n + j);
      emit(s + j + 1, n + j + 1, n + j);
    }
    if (wrapColumns) {
      emit(s + c, s, n + c);
      emit(s, n, n + c);
    }
    s = n;
  }
  if (!wrapRows && (flags & GridBottomApex) != 0) {
    const uint64_t a = layout.wrapLimit;
    // s now holds the start of the last row, even when the grid has no strips and the loop never
    // ran.
    for (uint64_t i = 0; i < c; ++i) emit(s + i, s + i + 1, a);
    if (wrapColumns) emit(s + c, s, a);
  }
  if ((flags & GridFlipWinding) != 0) {
    // Runs last, over the finished list, so fans and strips are reversed alike; 0, 1, 3 becomes 0,
    // 3, 1.
    for (uint64_t t = 0; t < layout.triangleCount; ++t) {
      uint32_t *triangle = out + t * 3;
      const uint32_t second = triangle[1];
      triangle[1] = triangle[2];
      triangle[2] = second;
    }
  }
}

}  // namespace MovenaGL
