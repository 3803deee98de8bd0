// A render buffer that keeps the indexed triangle lists it is handed, for the shaper tests.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace mesh_test {

// Records every indexed triangle list in call order so that a test can read back what was
// submitted. Indices are copied, while positions are only pointed at.
class MeshRecordingBuffer : public MovenaGL::S3DRenderBufferInterface {
 public:
  struct TriangleList {
    uint32_t flags;
    uint32_t triangleCount;
    uint32_t vertexCount;
    // Borrowed from the caller, so it may be read only while the caller's array lives.
    const float *positions;
    std::vector<uint32_t> indices;
  };
  std::vector<TriangleList> lists;
  // Returned after the list is stored, so a non-zero answer still leaves the list recorded.
  int32_t answer = 0;

  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t, const void *, uint64_t) override {
    return 1;
  }
  int32_t AddIndexedTriangleList(MovenaGL::S3DMaterial *, uint32_t flags, uint32_t triangleCount,
                                 uint32_t vertexCount, const float *positions, const float *,
                                 const float *, const uint32_t *,
                                 const uint32_t *indices) override {
    // Two triangles copy six indices.
    lists.push_back({flags, triangleCount, vertexCount, positions,
                     std::vector<uint32_t>(indices, indices + triangleCount * 3)});
    return answer;
  }
};

}  // namespace mesh_test
