// Per-vertex lighting on the CPU: turns the render context's lights into compact tables and
// combines a surface's colours, the vertex colours, the lights and the fog into colour pairs
// (base multiplies what lies below, add is added to it) that the rasteriser interpolates.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/pixel/mgl_vertex_functions.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

class S3DRenderingShader : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderingShader)

 public:
  struct LightRecord {
    float position[3];
    float direction[3];  // unit length, or zero
    int32_t kind;
    float brightness;  // the factor 1 / brightness for fog lights
    float attenuationPower;
    float angle;
    float gradation;
    int32_t red, green, blue;
  };

  S3DRenderingShader() = default;
  ~S3DRenderingShader() override = default;
  S3DRenderingShader(const S3DRenderingShader &) = delete;
  S3DRenderingShader &operator=(const S3DRenderingShader &) = delete;

  // Rebuilds the ambient sums and both light tables from camera-space entries.
  void SetLights(const Light *entries, uint32_t count);

  // pairs: two u32 (base, add) per vertex; normals and positions: camera space;
  // vertexColours: two u32 per vertex, or null.
  virtual void ComputeVertexColors(uint32_t *pairs, const SurfaceAttribute &surface, const MGLVector4 *normals,
                                   const MGLVector4 *positions, const uint32_t *vertexColours, uint32_t count);
  // Applies lights, opacity and fog to the pairs in place (only for surfaces with lighting on).
  virtual void LightVertices(const SurfaceAttribute &surface, const MGLVector4 *normals, const MGLVector4 *positions,
                             uint32_t *pairs, uint32_t count);

  // The fog as the render context sets it; values that are not finite count as 0.
  void SetFog(uint32_t colour, float fogNear, float fogFar);
  void EnableFog(bool enable) { fogEnabled_ = enable; }

  const int32_t *Ambient() const { return ambient_; }
  const std::vector<LightRecord> &VectorTable() const { return vectorTable_; }
  const std::vector<LightRecord> &PositionalTable() const { return positionalTable_; }
  bool FogEnabled() const { return fogEnabled_; }
  uint32_t FogColour() const { return fogColour_; }
  float FogNear() const { return fogNear_; }
  float FogScale() const { return fogScale_; }

 private:
  int32_t ambient_[3] = {0, 0, 0};  // red, green, blue
  std::vector<LightRecord> vectorTable_;
  std::vector<LightRecord> positionalTable_;
  bool fogEnabled_ = false;
  uint32_t fogColour_ = 0;
  float fogNear_ = 0;
  float fogScale_ = 0;
};

}  // namespace MovenaGL
