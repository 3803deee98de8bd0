// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Beam ribbons and tubes over arbitrary parameters and counts. The input is a selector byte, a
// flag byte, three count bytes (points, bands or ring vertices, cap rings), six floats of
// parameters, then point data (five floats a point: x, y, z, the fourth float and a width or
// thickness) used cyclically. Every primitive buffer handed over names only vertices below its
// vertex count, and its index count is three a triangle. A count too large for 32-bit indices
// is refused without the buffer being asked for storage.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

class BeamFuzzBuffer : public MovenaGL::S3DVertexBuffer {
 public:
  int allocations = 0;
  int32_t AllocatePrimitiveBuffer(MovenaGL::PrimitiveBuffer *out, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount) override {
    ++allocations;
    if (type != 4 || indexCount % 3 != 0 || vertexCount > UINT32_MAX) __builtin_trap();
    positions_.assign(vertexCount * 4, 0.0f);
    normals_.assign(vertexCount * 4, 0.0f);
    texCoords_.assign(vertexCount * 2, 0.0f);
    colours_.assign(vertexCount * 2, 0u);
    indices_.assign(indexCount, 0xFFFFFFFFu);
    *out = {positions_.data(), normals_.data(), texCoords_.data(), colours_.data(), indices_.data()};
    return 0;
  }
  int32_t AddPrimitiveBuffer(MovenaGL::S3DMaterial *, uint32_t, int32_t, const MovenaGL::PrimitiveBuffer *storage,
                             uint64_t indexCount, uint64_t vertexCount) override {
    if (indexCount != indices_.size() || vertexCount * 4 != positions_.size()) __builtin_trap();
    for (uint64_t i = 0; i < indexCount; ++i) {
      if (storage->pIndexedList[i] >= vertexCount) __builtin_trap();
    }
    return 0;
  }

 private:
  std::vector<float> positions_, normals_, texCoords_;
  std::vector<uint32_t> colours_, indices_;
};

float BeamFuzzFloat(const uint8_t *data) {
  float value;
  std::memcpy(&value, data, 4);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHeader = 5 + 6 * 4;
  if (size < kHeader + 20) return 0;
  const uint8_t selector = data[0], flags = data[1];
  const uint64_t count = data[2];
  const uint64_t across = data[3] % 65;  // bands or ring vertices
  const uint64_t capRings = data[4] % 33;
  float params[6];
  for (int i = 0; i < 6; ++i) params[i] = BeamFuzzFloat(data + 5 + i * 4);
  const uint8_t *pointData = data + kHeader;
  const size_t pointCount = (size - kHeader) / 20;
  std::vector<float> points(count * 4 + 4), sizes(count + 1);
  std::vector<uint32_t> alphas(count + 1);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t *p = pointData + (i % pointCount) * 20;
    for (int a = 0; a < 4; ++a) points[i * 4 + a] = BeamFuzzFloat(p + a * 4);
    sizes[i] = BeamFuzzFloat(p + 16);
    std::memcpy(&alphas[i], p + 12, 4);
  }
  const bool withAlphas = (flags & 0x80) != 0;
  BeamFuzzBuffer buffer;
  if ((selector & 1) == 0) {
    std::vector<uint32_t> bandColours(2 * (across + 1), 0xFF808080u);
    std::vector<float> levels(across + 1);
    for (uint64_t j = 0; j <= across; ++j) levels[j] = params[(j + 1) % 6];
    MovenaGL::S3DMeshShaper::RibbonParams ribbon{static_cast<uint8_t>(flags & 1), params[0], params[1],
                                                 params[2], params[3], bandColours.data(), across,
                                                 (flags & 2) != 0 ? levels.data() : nullptr};
    const float view[3] = {params[3], params[4], params[5]};
    const int32_t result = MovenaGL::S3DMeshShaper::AddBeamRibbon(
        &buffer, view, ribbon, count, points.data(), sizes.data(), withAlphas ? alphas.data() : nullptr);
    if (result != 0 && result != 1) __builtin_trap();
    // Band counts past 32-bit indices are refused before any storage is asked for.
    ribbon.bandCount = (uint64_t{1} << 32) + across;
    const int before = buffer.allocations;
    if (MovenaGL::S3DMeshShaper::AddBeamRibbon(&buffer, view, ribbon, count, points.data(),
                                               sizes.data(), nullptr) != 1 ||
        buffer.allocations != before) {
      __builtin_trap();
    }
  } else {
    MovenaGL::S3DMeshShaper::TubeParams tube{};
    tube.tubeFlags = flags & 3;
    tube.radius = params[0];
    tube.ringVertexCount = across;
    tube.capRingCount = capRings;
    tube.uScale = params[1];
    tube.vScale = params[2];
    tube.capV = params[3];
    tube.color = 0xFF204060u;
    const float up[3] = {params[3], params[4], params[5]};
    const int32_t result = MovenaGL::S3DMeshShaper::AddBeamTube(
        &buffer, tube, up, count, points.data(), (flags & 4) != 0 ? sizes.data() : nullptr,
        withAlphas ? alphas.data() : nullptr, (flags & 8) != 0);
    if (result != 0 && result != 1) __builtin_trap();
    tube.tubeFlags = 3;
    tube.capRingCount = UINT64_MAX - capRings;
    const int before = buffer.allocations;
    if (MovenaGL::S3DMeshShaper::AddBeamTube(&buffer, tube, up, count, points.data(), nullptr,
                                             nullptr, false) != 1 ||
        buffer.allocations != before) {
      __builtin_trap();
    }
  }
  return 0;
}
