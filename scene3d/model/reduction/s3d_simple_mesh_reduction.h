// Thins an indexed triangle mesh by collapsing interior vertices of flat regions onto a
// neighbour; degenerate triangles disappear. Positions are not changed and nothing is added:
// the result is a shorter index list over the same vertices.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "base/bsl_object.h"

namespace MovenaGL {

class S3DSimpleMeshReduction : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DSimpleMeshReduction)

 public:
  // The mesh read (not changed): four floats a position, three indices a triangle.
  struct Mesh {
    uint32_t primitiveType = 4;
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    const float *positions = nullptr;
    const uint32_t *indices = nullptr;
  };
  struct Edge {
    uint64_t a = 0, b = 0;  // a < b
    uint64_t firstTriangle = 0;
    std::vector<uint64_t> triangles;
    float cost = 0;
  };
  struct Vertex {
    uint8_t boundary = 0;
    uint8_t locked = 0;
    uint8_t removed = 0;
    float cost = 0;
    std::vector<Edge *> edges;
  };
  struct Triangle {
    uint8_t removed = 0;
    float normal[3] = {0, 0, 0};
    uint32_t vertices[3] = {0, 0, 0};
    Edge *edges[3] = {nullptr, nullptr, nullptr};
  };

  S3DSimpleMeshReduction() = default;
  S3DSimpleMeshReduction(const S3DSimpleMeshReduction &) = delete;
  S3DSimpleMeshReduction &operator=(const S3DSimpleMeshReduction &) = delete;
  ~S3DSimpleMeshReduction() override = default;

  // 0, or 1 (nothing built) for a mesh that is no indexed triangle list or whose indices or
  // arrays do not fit its counts.
  int32_t Analyze(const Mesh &mesh);
  // The number of vertices removed; the output list then holds the remaining triangles.
  uint64_t Reduce(double level);
  void Reanalyze();
  Edge *FindOrAddEdge(uint64_t a, uint64_t b, uint64_t triangle);

  const std::vector<uint32_t> &GetIndices() const { return output_; }
  double GetMeanCost() const { return mean_; }
  double GetCostVariance() const { return variance_; }
  const std::vector<Vertex> &GetVertices() const { return vertices_; }

 private:
  void UnitNormal(const uint32_t v[3], float out[3], uint64_t replaced, uint64_t by) const;
  void CollectCandidates();

  Mesh mesh_;
  std::vector<uint64_t> candidates_;
  double mean_ = 0;
  double variance_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Triangle> triangles_;
  std::vector<uint32_t> output_;
  std::deque<Edge> edgePool_;  // stable records, freed together
};

}  // namespace MovenaGL
