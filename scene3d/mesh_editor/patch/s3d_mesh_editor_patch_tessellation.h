// The quads and output vertices built from one patch, reused from patch to patch.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/object/s_array.h"

namespace MovenaGL {

struct S3DMeshEditor::PatchTessellation {
  struct Vector4 {
    float x, y, z, w;  // w unused, 0
  };
  struct TexCoord {
    float u, v;
  };
  struct ColorPair {
    uint32_t first, second;
  };

  uint64_t vertexCount = 0;
  uint64_t indexCount = 0;   // four a quad
  uint64_t channelCount = 0; // weight values per output vertex
  SSystem::SArray<uint64_t> channels;  // the patch weight maps wanted, filled by the caller
  SSystem::SArray<Vector4> positions;
  SSystem::SArray<Vector4> normals;
  SSystem::SArray<TexCoord> texCoords;
  SSystem::SArray<ColorPair> colors;
  SSystem::SArray<float> weights;  // vertex-major: value k of vertex i at i x channelCount + k
  SSystem::SArray<uint64_t> sourceVertices;
  SSystem::SArray<uint32_t> indices;
};

}  // namespace MovenaGL
