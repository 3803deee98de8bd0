/*
 * Supplies the base behaviour that partial drawing targets fall back on, and the starting values
 * of a context set. Triangle lists and strips are converted into calls to the virtual
 * AddIndexedPrimitiveList, so a subclass that overrides just that one receives all three forms.
 * SetCustomShaderUniform has no default and must be implemented by each concrete class.
 */
#include "common/movenagl/render/s3d_render_buffer_interface.h"

#include "common/movenagl/render/material/s3d_material_flags.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderBufferInterface, "MovenaGL::S3DRenderBufferInterface", SSystem::SObject)

int32_t S3DRenderBufferInterface::SetShadingFlag(uint64_t) { return 1; }
// This is a flag word, not a status: 0 equals shadingMethodNothing, so a caller cannot tell it
// from a real answer.
uint64_t S3DRenderBufferInterface::GetShadingFlag() { return 0; }
int32_t S3DRenderBufferInterface::AttachCustomShader(S3DCustomShader *) { return 1; }
S3DCustomShader *S3DRenderBufferInterface::GetCustomShader() { return nullptr; }
int32_t S3DRenderBufferInterface::AppendMatrixTransformation(const double *, const double *,
                                                             const Color3D *, uint32_t) {
  return 1;
}
int32_t S3DRenderBufferInterface::SetMatrixTransformation(const double *, const double *,
                                                          const Color3D *, uint32_t) {
  return 1;
}
// The outputs are not written, so a caller must check the result before using them.
int32_t S3DRenderBufferInterface::GetMatrixTransformation(double *, double *, Color3D *, uint32_t *) {
  return 1;
}
int32_t S3DRenderBufferInterface::PushTransformation() { return 1; }
int32_t S3DRenderBufferInterface::PopTransformation() { return 1; }
int32_t S3DRenderBufferInterface::ResetTransformation() { return 1; }
int32_t S3DRenderBufferInterface::ResetCustomShaderUniform() { return 1; }
int32_t S3DRenderBufferInterface::SetOffsetBorderColor(uint32_t) { return 1; }
int32_t S3DRenderBufferInterface::SetOffsetBorderCoefficient(float, float) { return 1; }
int32_t S3DRenderBufferInterface::SetOptionalFeature(int32_t, int32_t, const void *, uint64_t) { return 1; }
// Leaves the out buffer untouched as well.
int32_t S3DRenderBufferInterface::GetOptionalFeature(int32_t, int32_t, void *, uint64_t) { return 1; }

int32_t S3DRenderBufferInterface::AddIndexedTriangleList(S3DMaterial *material, uint32_t flags,
                                                         uint32_t triangleCount, uint32_t vertexCount,
                                                         const float *positions, const float *normals,
                                                         const float *texCoords, const uint32_t *colours,
                                                         const uint32_t *indices) {
  // Widened before multiplying: 1,500,000,000 triangles need 4,500,000,000 indices, more than 32
  // bits can hold.
  return AddIndexedPrimitiveList(material, flags, primitiveTriangle, uint64_t{triangleCount} * 3,
                                 vertexCount, positions, normals, texCoords, colours, indices);
}

int32_t S3DRenderBufferInterface::AddTriangleStrip(S3DMaterial *material, uint32_t flags,
                                                   uint32_t triangleCount, const float *positions,
                                                   const float *normals, const float *texCoords,
                                                   const uint32_t *colours) {
  // The first triangle takes three vertices and each further one adds a single vertex, so 4
  // triangles need 6. There is no index array, so the same number serves as index count and vertex
  // count. Widening first keeps the addition from wrapping.
  const uint64_t n = uint64_t{triangleCount} + 2;
  return AddIndexedPrimitiveList(material, flags, primitiveTriangleStrip, n, n, positions, normals,
                                 texCoords, colours, nullptr);
}

// Lists and strips end here when a subclass overrides none of them, so they too answer 1.
int32_t S3DRenderBufferInterface::AddIndexedPrimitiveList(S3DMaterial *, uint32_t, int32_t, uint64_t,
                                                          uint64_t, const float *, const float *,
                                                          const float *, const uint32_t *,
                                                          const uint32_t *) {
  return 1;
}
int32_t S3DRenderBufferInterface::AddVertexBuffer(S3DMaterial *, uint32_t, S3DVertexBufferInterface *,
                                                  int64_t, int64_t, uint64_t, const float *,
                                                  const Color3D *) {
  return 1;
}
// Succeeds, unlike its neighbours: the base records nothing, so there is nothing to flush.
int32_t S3DRenderBufferInterface::Flush() { return 0; }
// The object is neither kept nor released here, so after a 1 it is still the caller's to deal
// with.
int32_t S3DRenderBufferInterface::AddTemporaryObject(BSLObject *) { return 1; }

OptionalContextSet DefaultContextSet() {
  // The empty braces initialise every member, so those not assigned below still have a defined
  // value.
  OptionalContextSet set{};
  set.nOptionMask = optionContextAll;
  // Gouraud shading with smoothed textures, 0x2 | 0x400 = 0x402.
  set.nShadingFlags = shadingMethodGouraud | shadingTextureSmoothing;
  set.opbBorder = {0, 0.0f, 1.0f};
  set.pointSize = 1.0f;
  set.lineWidth = 1.0f;
  set.reserved = 4.0f;
  return set;
}

}  // namespace MovenaGL
