// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Polygon triangulation over arbitrary points: the input is the points themselves, four floats
// each, up to 4,096 corners. Every call ends, writes three indices for each of M - 2 triangles
// (M at most the corner count), each below the corner count, and appends after what the output
// already held.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const size_t count = size / 16;
  if (count > 4096) return 0;
  std::vector<float> points(count * 4 + 4);
  if (count != 0) std::memcpy(points.data(), data, count * 16);
  SSystem::SArray<uint32_t> output, work;
  output.Add(0xABCDu);
  const uint64_t result =
      MovenaGL::S3DMeshShaper::TriangulatePolygon(output, work, points.data(), count);
  if (result != 0 && result != output.count) __builtin_trap();
  if (output.count < 1 || output.items[0] != 0xABCDu) __builtin_trap();
  const uint32_t written = output.count - 1;
  if (written % 3 != 0) __builtin_trap();
  if (count >= 3 && result != 0 && written / 3 > count - 2) __builtin_trap();
  for (uint32_t i = 1; i < output.count; ++i) {
    if (output.items[i] >= count) __builtin_trap();
  }
  return 0;
}
