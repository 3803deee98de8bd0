// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Grid meshes over arbitrary flags and counts: the input is the flags (one byte), the column and
// row counts (eight bytes each, little-endian). A grid that is accepted hands its buffer only
// indices below its vertex count, and the triangle count agrees with the index array.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

class GridFuzzBuffer : public MovenaGL::S3DRenderBufferInterface {
 public:
  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t, const void *, uint64_t) override {
    return 1;
  }
  int32_t AddIndexedTriangleList(MovenaGL::S3DMaterial *, uint32_t, uint32_t triangleCount,
                                 uint32_t vertexCount, const float *, const float *,
                                 const float *, const uint32_t *,
                                 const uint32_t *indices) override {
    for (uint64_t i = 0; i < static_cast<uint64_t>(triangleCount) * 3; ++i) {
      if (indices[i] >= vertexCount) __builtin_trap();
    }
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 17) return 0;
  uint64_t columns = 0, rows = 0;
  std::memcpy(&columns, data + 1, 8);
  std::memcpy(&rows, data + 9, 8);
  // Keep accepted grids small enough to check quickly; the large ones are refused by count.
  if ((data[0] & 0x80) == 0) {
    columns %= 300;
    rows %= 300;
  }
  MovenaGL::S3DMeshShaper shaper;
  GridFuzzBuffer buffer;
  const float vertex[4] = {};
  const int32_t result =
      shaper.AddGridMesh(&buffer, nullptr, data[0] & 0x73, columns, rows, vertex, nullptr,
                         nullptr, nullptr);
  if (result != 0 && result != 1) __builtin_trap();
  return 0;
}
