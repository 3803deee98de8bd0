// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Lightning paths over arbitrary parameters and points. The input is the four lightning
// parameters (doubles), a seed, then operations: a byte (0 begin, 1 add a point, 2 drop
// segments) and its operand (three doubles for a point, one byte for a count). Points and
// parameters stay paired, parameters stay ordered between 0 and the segment counter, and a
// segment adds at most 16 joints.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

void LightningFuzzCheck(const MovenaGL::S3DMeshShaper::ThunderContext &context) {
  if (context.points.count != context.params.count) __builtin_trap();
  double previous = -1;
  for (uint32_t i = 0; i < context.params.count; ++i) {
    const double p = context.params.items[i];
    if (!(p >= 0) || p > static_cast<double>(context.segmentCounter) || p < previous) __builtin_trap();
    previous = p;
    if (context.points.items[i].w != 0.0f) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 36) return 0;
  MovenaGL::S3DMeshShaper::ThunderParams params;
  std::memcpy(&params, data, 32);
  int32_t seed;
  std::memcpy(&seed, data + 32, 4);
  size_t at = 36;
  MovenaGL::S3DMeshShaper::ThunderContext context;
  while (at < size) {
    const uint8_t op = data[at++] % 3;
    if (op == 2) {
      if (at >= size) break;
      context.DropSegments(data[at++]);
    } else {
      if (size - at < 24) break;
      double point[3];
      std::memcpy(point, data + at, 24);
      at += 24;
      const uint32_t before = context.points.count;
      if (op == 0) {
        if (!context.Begin(seed, point, params) || context.points.count != 1) __builtin_trap();
      } else if (context.AddPoint(seed, point, params) && context.points.count - before > 16) {
        __builtin_trap();
      }
    }
    LightningFuzzCheck(context);
  }
  return 0;
}
