// A vertex buffer that keeps, for each mesh handed to it, the kind, material, vertices, indices
// and extra vertex values, and counts the staging arrays given back unused.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"

namespace mesh_editor_test {

// One set of staging arrays serves all allocations, so a buffer must be added or freed before the
// next is allocated: a second allocation overwrites the values and may move the arrays the first
// buffer points into.
class RecordingVertexBuffer : public MovenaGL::S3DVertexBuffer {
 public:
  struct Mesh {
    MovenaGL::S3DMaterial *material = nullptr;
    int32_t kind = -1;
    uint64_t vertexCount = 0;
    std::vector<float> positions;  // four a vertex
    std::vector<float> normals;
    std::vector<uint32_t> colors;  // two a vertex
    std::vector<uint32_t> indices;
    uint64_t extendWidth = 0;
    std::vector<float> extend;
  };

  std::vector<Mesh> meshes;
  int freed = 0;

  int32_t AllocatePrimitiveBuffer(MovenaGL::PrimitiveBuffer *out, int32_t, uint64_t indexCount,
                                  uint64_t vertexCount) override {
    // The filler values make an element the caller leaves unwritten show up in the recorded mesh,
    // where a zero could pass for real data.
    positions_.assign(vertexCount * 4, -1.0f);
    normals_.assign(vertexCount * 4, -1.0f);
    texCoords_.assign(vertexCount * 2, -1.0f);
    colors_.assign(vertexCount * 2, 0xDEADBEEFu);
    indices_.assign(indexCount, 0xEEEEEEEEu);
    *out = {positions_.data(), normals_.data(), texCoords_.data(), colors_.data(), indices_.data()};
    return 0;
  }
  // Reads the staging members, not the buffer passed in, so it records whatever was allocated
  // last. Vertex arrays keep their allocated size; indices are cut to indexCount, which must not
  // exceed the allocated count.
  int32_t AddPrimitiveBuffer(MovenaGL::S3DMaterial *material, uint32_t, int32_t type,
                             const MovenaGL::PrimitiveBuffer *, uint64_t indexCount, uint64_t vertexCount) override {
    Mesh mesh;
    mesh.material = material;
    mesh.kind = type;
    mesh.vertexCount = vertexCount;
    mesh.positions = positions_;
    mesh.normals = normals_;
    mesh.colors = colors_;
    mesh.indices.assign(indices_.begin(), indices_.begin() + static_cast<std::ptrdiff_t>(indexCount));
    meshes.push_back(std::move(mesh));
    return 0;
  }
  int32_t FreePrimitiveBuffer(const MovenaGL::PrimitiveBuffer *) override {
    ++freed;
    return 0;
  }
  uint64_t GetMeshCount() override { return meshes.size(); }
  int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) override {
    // The sign is tested first, since the cast would turn -1 into a huge index. A mesh must be
    // added before its extra values are set; data then holds width * vertexCount floats, 12 for
    // width 3 and 4 vertices.
    if (mesh < 0 || static_cast<uint64_t>(mesh) >= meshes.size()) return 1;
    meshes[mesh].extendWidth = width;
    meshes[mesh].extend.assign(data, data + width * vertexCount);
    return 0;
  }

 private:
  std::vector<float> positions_, normals_, texCoords_;
  std::vector<uint32_t> colors_, indices_;
};

}  // namespace mesh_editor_test
