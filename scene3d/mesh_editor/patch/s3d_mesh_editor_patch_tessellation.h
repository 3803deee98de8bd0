// The quads and output vertices built from one patch, reused from patch to patch.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/object/s_array.h"
#include "system/object/s_array_set.h"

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
  struct Edge {
    uint32_t lower, higher;
    bool operator<(const Edge &other) const {
      return lower != other.lower ? lower < other.lower : higher < other.higher;
    }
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
  // Edges (lower, higher) drawn so far of one patch, in the mode that draws each edge once.
  SSystem::SArraySet<Edge> emittedEdges;
};

}  // namespace MovenaGL
