// Highlight sprites: a lit 3D grid mesh rendered in the sprite's own pass before its children
// (one directional light, Phong shading, a perspective camera in front of the sprite), and the
// wave highlight whose effectors rebuild the grid every tick with travelling ripples.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

class MGLSpriteMeshHighlight : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteMeshHighlight)

 public:
  struct MeshVertex {
    float x, y, z, w;
  };
  static_assert(sizeof(MeshVertex) == 16, "vertices are saved as four floats");
  // The most vertices a grid may hold.
  static constexpr uint64_t kMaxMeshVertices = 1048576;

  MGLSpriteMeshHighlight();
  MGLSpriteMeshHighlight(const MGLSpriteMeshHighlight &source);
  MGLSpriteMeshHighlight &operator=(const MGLSpriteMeshHighlight &) = delete;
  ~MGLSpriteMeshHighlight() override;

  MGLObject *Duplicate() override;
  // The base state, then size, grid, light and vertices; 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 when a field is cut short or the vertex count exceeds the stream or the grid limit.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void UpdateBufferImage(int32_t view) override;
  void Render(MGLPaintContextInterface *context, int32_t view) override;

  // Setters the loaded state otherwise provides.
  void SetMeshGrid(int32_t width, int32_t height, int32_t columns, int32_t rows);
  void SetLightDirection(float x, float y, float z);
  std::vector<MeshVertex> &GetVertices() { return vertices_; }
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  int32_t GetMeshWidth() const { return meshWidth_; }
  int32_t GetMeshHeight() const { return meshHeight_; }
  const float *GetLightDirection() const { return light_; }
  S3DMaterial &GetMaterial() { return material_; }
  S3DVertexBuffer &GetVertexBuffer() { return vertexBuffer_; }
  // (columns + 1) x (rows + 1), or 0 when columns or rows are not positive or the grid is too big.
  uint64_t GridVertexCount() const;

 protected:
  // The surface of the mesh; a duplicate shades with Gouraud instead of Phong.
  void SetUpMaterial(bool duplicate);
  // The base fields after the sprite state; false on a short write.
  bool SaveMeshFields(SSystem::SFileInterface *stream);
  // 0, or 1 on a short or oversized read.
  int32_t LoadMeshFields(SSystem::SFileInterface *stream);

  S3DMeshShaper shaper_;
  S3DVertexBuffer vertexBuffer_;
  std::vector<MeshVertex> vertices_;
  int32_t meshWidth_ = 0;
  int32_t meshHeight_ = 0;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  float light_[3] = {1, 1, 1};
  S3DMaterial material_;
};

class MGLSpriteWaveHighlight : public MGLSpriteMeshHighlight {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteWaveHighlight)

 public:
  class Effector : public MGLObject {
    BSL_DECLARE_RUNTIME_CLASS(Effector)

   public:
    Effector() = default;
    MGLObject *Duplicate() override { return nullptr; }
    int32_t SaveObject(SSystem::SFileInterface *) override { return 0; }
    int32_t LoadObject(SSystem::SFileInterface *) override { return 0; }
    virtual void Reserved() {}
    // True when finished (the base kind at once).
    virtual bool Advance(MGLSprite *sprite, uint32_t elapsed);
    // True when the vertices changed.
    virtual bool Apply(MGLSprite *sprite, MeshVertex *vertices, int32_t columns, int32_t rows);
  };

  // Circular ripples travelling outwards from a centre (or a lattice of centres).
  class WaveEffector : public Effector {
    BSL_DECLARE_RUNTIME_CLASS(WaveEffector)

   public:
    WaveEffector() = default;
    MGLObject *Duplicate() override;
    // Centre, time, amplitude, period and speed (48 bytes); 1 on a short write or read.
    int32_t SaveObject(SSystem::SFileInterface *stream) override;
    int32_t LoadObject(SSystem::SFileInterface *stream) override;
    bool Advance(MGLSprite *sprite, uint32_t elapsed) override;
    bool Apply(MGLSprite *sprite, MeshVertex *vertices, int32_t columns, int32_t rows) override;

    double centreX = 0, centreY = 0;
    double time = 0;
    double amplitude = 50;
    double period = 8;
    double speed = 50;
    int32_t repeat = 0;
    int32_t spacingX = 0, spacingY = 0;
    double radius = 2000;
  };

  MGLSpriteWaveHighlight() = default;
  MGLSpriteWaveHighlight(const MGLSpriteWaveHighlight &source);
  ~MGLSpriteWaveHighlight() override;

  MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void OnTimer(uint32_t elapsed) override;

  // Takes the effector over (null is ignored).
  void AddEffector(Effector *effector);
  uint64_t GetEffectorCount() const { return effectors_.size(); }
  Effector *GetEffectorAt(uint64_t index) const { return index < effectors_.size() ? effectors_[index] : nullptr; }

 private:
  void ClearEffectors();

  std::vector<Effector *> effectors_;
};

}  // namespace MovenaGL
