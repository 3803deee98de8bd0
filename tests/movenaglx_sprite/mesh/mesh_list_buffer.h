// A render buffer that copies every indexed triangle list it is handed (material, vertex
// arrays, indices) and owns the objects given to it to keep, deleting them when cleared, as
// the real buffers do. It can also refuse to keep them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace mesh_test {

class MeshListBuffer : public MovenaGL::S3DRenderBufferInterface {
 public:
  struct List {
    MovenaGL::S3DMaterial *material;
    uint32_t flags, triangleCount, vertexCount;
    std::vector<float> positions, normals, texCoords;
    std::vector<uint32_t> colours, indices;
  };
  std::vector<List> lists;
  std::vector<BSLObject *> kept;
  bool refuseObjects = false;

  ~MeshListBuffer() override { Clear(); }

  void Clear() {
    lists.clear();
    std::vector<BSLObject *> objects;
    objects.swap(kept);
    for (BSLObject *object : objects) delete object;
  }

  int32_t SetCustomShaderUniform(const wchar_t *, uint32_t, const void *, uint64_t) override {
    return 1;
  }
  int32_t AddTemporaryObject(BSLObject *object) override {
    if (refuseObjects || object == nullptr) return 1;
    kept.push_back(object);
    return 0;
  }
  int32_t AddIndexedTriangleList(MovenaGL::S3DMaterial *material, uint32_t flags,
                                 uint32_t triangleCount, uint32_t vertexCount,
                                 const float *positions, const float *normals,
                                 const float *texCoords, const uint32_t *colours,
                                 const uint32_t *indices) override {
    lists.push_back({material, flags, triangleCount, vertexCount,
                     std::vector<float>(positions, positions + vertexCount * 4),
                     std::vector<float>(normals, normals + vertexCount * 4),
                     std::vector<float>(texCoords, texCoords + vertexCount * 2),
                     std::vector<uint32_t>(colours, colours + vertexCount * 2),
                     std::vector<uint32_t>(indices, indices + triangleCount * 3)});
    return 0;
  }
};

}  // namespace mesh_test
