// Gathers many primitive lists of one material and type into one list, to cut draw calls: the
// mesh editor, mesh modifiers, procedural meshes and the buffered render context use it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"

namespace MovenaGL {

class S3DPrimitiveMerger {
 public:
  // 0 when merged (or v is 0); 1 when the batch does not fit (another material or type, no
  // positions after the first batch, another attribute width, an index naming no vertex of
  // the batch) and nothing changed. With a snapshot, positions and normals are transformed and
  // colours and alpha take its colour and transparency.
  int32_t Append(S3DMaterial *material, int32_t type, uint64_t indexCount, uint64_t vertexCount,
                 uint64_t extendWidth, const float *positions, const float *normals, const float *texCoords,
                 const uint32_t *colours, const float *extendData, const uint32_t *indices,
                 const S3DRenderBuffer::TransformationSnapshot *snapshot);

  S3DMaterial *material = nullptr;
  int32_t type = primitiveTriangle;
  uint64_t vertexCount = 0;
  uint64_t extendWidth = 0;
  uint64_t indexCount = 0;
  std::vector<MGLVector4> positions, normals;
  std::vector<float> texCoords;
  std::vector<uint32_t> colours;  // two per vertex
  std::vector<float> extendData;
  std::vector<uint32_t> indices;
};

// Every mesh of the buffer appended to the merger; 1 when one does not fit.
int32_t CollectVertexBufferMeshes(S3DPrimitiveMerger &merger, S3DVertexBufferInterface *buffer);
// The buffer's meshes replaced by one merged list; 0 also when empty, 1 when a mesh does not fit.
int32_t MergeVertexBufferMeshes(S3DVertexBufferInterface *buffer);

}  // namespace MovenaGL
