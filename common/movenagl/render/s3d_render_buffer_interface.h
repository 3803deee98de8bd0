// What receives 3D drawing: the render buffers record it, renderers draw it, and a buffer
// replays its records into any other implementation. Operations answer 0 when done.
// Implementations that take only part of the calls (device-layer helpers, test doubles)
// inherit the defaults, which refuse with 1; triangle lists and strips default to the
// primitive-list call.
#pragma once

#include <cstdint>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DCustomShader;
class S3DMaterial;
class S3DVertexBufferInterface;

class S3DRenderBufferInterface : public SSystem::SObject, public MGLTriangleListSink {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderBufferInterface)

 public:
  virtual int32_t SetShadingFlag(uint64_t flags);
  virtual uint64_t GetShadingFlag();
  virtual int32_t AttachCustomShader(S3DCustomShader *shader);
  virtual S3DCustomShader *GetCustomShader();
  // matrix: 3x3 row-major; position: 3 doubles; colour may be null; transparency 0-256.
  virtual int32_t AppendMatrixTransformation(const double *matrix, const double *position,
                                             const Color3D *colour, uint32_t transparency);
  virtual int32_t SetMatrixTransformation(const double *matrix, const double *position,
                                          const Color3D *colour, uint32_t transparency);
  virtual int32_t GetMatrixTransformation(double *matrix, double *position, Color3D *colour,
                                          uint32_t *transparency);
  virtual int32_t PushTransformation();
  virtual int32_t PopTransformation();
  virtual int32_t ResetTransformation();
  // Records count elements of the kind (S3DShaderValueKind) under the name; 0 when stored.
  virtual int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                         uint64_t count) = 0;
  virtual int32_t ResetCustomShaderUniform();
  virtual int32_t SetOffsetBorderColor(uint32_t colour);
  virtual int32_t SetOffsetBorderCoefficient(float a, float b);
  virtual int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size);
  virtual int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size);
  // flags: S3DPrimitiveFlag; colours: two u32 per vertex (multiply, add).
  int32_t AddIndexedTriangleList(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                 uint32_t vertexCount, const float *positions, const float *normals,
                                 const float *texCoords, const uint32_t *colours,
                                 const uint32_t *indices) override;
  virtual int32_t AddTriangleStrip(S3DMaterial *material, uint32_t flags, uint32_t triangleCount,
                                   const float *positions, const float *normals,
                                   const float *texCoords, const uint32_t *colours);
  virtual int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                          uint64_t indexCount, uint64_t vertexCount,
                                          const float *positions, const float *normals,
                                          const float *texCoords, const uint32_t *colours,
                                          const uint32_t *indices);
  // end below zero: the buffer's mesh count. Instance matrices are 4x4 row-major floats.
  virtual int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags,
                                  S3DVertexBufferInterface *buffer, int64_t firstMesh,
                                  int64_t endMesh, uint64_t instanceCount,
                                  const float *instanceMatrices, const Color3D *instanceColours);
  virtual int32_t Flush();
  // Hands an object over to live as long as the recorded data.
  virtual int32_t AddTemporaryObject(BSLObject *object);
};

}  // namespace MovenaGL
