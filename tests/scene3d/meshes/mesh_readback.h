// Meshes read back from the slot buffers of a mesh buffer item that built its controllers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

namespace mesh_readback {

// Plain copies of one mesh, with two colour words a vertex and three indices a primitive. P and N
// point into the vectors and check no range, so k must be below vertices.
struct Mesh {
  uint32_t vertices = 0;
  std::vector<float> positions, normals, uv;  // 4, 4 and 2 floats a vertex
  std::vector<uint32_t> colours, indices;
  const float *P(uint32_t k) const { return &positions[4 * k]; }
  const float *N(uint32_t k) const { return &normals[4 * k]; }
};

// Asks twice: the first call, with room for no vertices, yields the counts that size the arrays;
// the second fills them through the pointers set in between.
inline Mesh Read(MovenaGL::S3DVertexBuffer *buffer, int64_t index) {
  Mesh mesh;
  MovenaGL::MeshInfo info{};
  EXPECT_EQ(buffer->GetMeshInfoAt(&info, index, 0, 0, 0), 0);
  mesh.vertices = info.countVertex;
  mesh.positions.resize(4 * info.countVertex);
  mesh.normals.resize(4 * info.countVertex);
  mesh.uv.resize(2 * info.countVertex);
  mesh.colours.resize(2 * info.countVertex);
  mesh.indices.resize(3 * info.countPrimitive);
  info.pvVertex = mesh.positions.data();
  info.pvNormal = mesh.normals.data();
  info.pvUVMap = mesh.uv.data();
  info.pColor = mesh.colours.data();
  info.pIndexedList = mesh.indices.data();
  // An empty mesh has nothing to copy, and its vectors may hand out null pointers, so the second
  // call is left out.
  if (info.countVertex != 0) {
    EXPECT_EQ(buffer->GetMeshInfoAt(&info, index, info.countVertex, 0, 0), 0);
  }
  return mesh;
}

// Every mesh of every slot after one build of the controller (the item takes it).
inline std::vector<std::vector<Mesh>> Build(MovenaGL::S3DSceneComposer::Controller *controller, int32_t slots = 1) {
  // The item lives only for this call, so the result holds copies and the caller must not use the
  // controller afterwards.
  MovenaGL::S3DMeshBufferItemSerializer item;
  item.SetIntegerValue(MovenaGL::S3DMeshBufferItemSerializer::indexMaterialCount, slots);
  item.SetStringValue(MovenaGL::S3DMeshBufferItemSerializer::indexDynamicMesh, L"updatable");
  item.AddController(controller);
  item.PrepareInScene(nullptr);
  // One inner vector for each slot, left empty where nothing was built.
  std::vector<std::vector<Mesh>> out(item.GetMaterialCount());
  for (uint32_t s = 0; s < item.GetMaterialCount(); ++s) {
    MovenaGL::S3DVertexBuffer *buffer = item.GetSlotBuffer(s);
    for (uint64_t m = 0; m < buffer->GetMeshCount(); ++m) out[s].push_back(Read(buffer, static_cast<int64_t>(m)));
  }
  return out;
}

}  // namespace mesh_readback
