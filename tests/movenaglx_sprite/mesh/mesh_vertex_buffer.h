// A vertex buffer that hands out its own primitive storage and keeps every primitive buffer
// it is given, for the beam tests. Everything else is the ordinary vertex buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"

namespace mesh_test {

class MeshPrimitiveBuffer : public MovenaGL::S3DVertexBuffer {
 public:
  struct Primitive {
    MovenaGL::S3DMaterial *material;
    uint32_t flags;
    int32_t type;
    uint64_t indexCount, vertexCount;
    std::vector<float> positions, normals, texCoords;
    std::vector<uint32_t> colours, indices;
  };
  std::vector<Primitive> added;
  int allocations = 0;
  int32_t allocateAnswer = 0;  // non-zero: allocation is refused with it

  int32_t AllocatePrimitiveBuffer(MovenaGL::PrimitiveBuffer *out, int32_t, uint64_t indexCount,
                                  uint64_t vertexCount) override {
    ++allocations;
    if (allocateAnswer != 0) return allocateAnswer;
    // Filled with a marker, so that a vertex the builder forgets shows.
    positions_.assign(vertexCount * 4, -12345.0f);
    normals_.assign(vertexCount * 4, -12345.0f);
    texCoords_.assign(vertexCount * 2, -12345.0f);
    colours_.assign(vertexCount * 2, 0xDEADBEEFu);
    indices_.assign(indexCount, 0xFFFFFFFFu);
    *out = {positions_.data(), normals_.data(), texCoords_.data(), colours_.data(),
            indices_.data()};
    return 0;
  }
  int32_t AddPrimitiveBuffer(MovenaGL::S3DMaterial *material, uint32_t flags, int32_t type,
                             const MovenaGL::PrimitiveBuffer *storage, uint64_t indexCount,
                             uint64_t vertexCount) override {
    Primitive p{material, flags, type, indexCount, vertexCount,
                std::vector<float>(storage->pvVertex, storage->pvVertex + vertexCount * 4),
                std::vector<float>(storage->pvNormal, storage->pvNormal + vertexCount * 4),
                std::vector<float>(storage->pvUVMap, storage->pvUVMap + vertexCount * 2),
                std::vector<uint32_t>(storage->pColor, storage->pColor + vertexCount * 2),
                std::vector<uint32_t>(storage->pIndexedList, storage->pIndexedList + indexCount)};
    added.push_back(std::move(p));
    return 0;
  }

 private:
  std::vector<float> positions_, normals_, texCoords_;
  std::vector<uint32_t> colours_, indices_;
};

}  // namespace mesh_test
