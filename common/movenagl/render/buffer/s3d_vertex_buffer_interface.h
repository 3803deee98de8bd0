// A render buffer that is also vertex storage: mesh queries, in-place updates, bones and
// morphing per mesh, variant buffers and the device buffers that mirror it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

class S3DRenderContextInterface;
class S3DVertexDeviceBufferInterface;

// Storage handed to a caller to fill (the script structure VertexBuffer.PrimitiveBuffer).
struct PrimitiveBuffer {
  float *pvVertex;
  float *pvNormal;
  float *pvUVMap;
  uint32_t *pColor;
  uint32_t *pIndexedList;
};
static_assert(offsetof(PrimitiveBuffer, pColor) == 24 && sizeof(PrimitiveBuffer) == 40);

// One mesh as GetMeshInfoAt reports it; exchanged by pointer with scripts. The array
// pointers are the caller's: each one set receives the data, or null when the mesh has none.
struct MeshInfo {
  S3DMaterial *pMaterial;
  int32_t typeMesh;
  uint32_t countPrimitive;
  uint32_t countVertex;
  float vCenter[3];
  float fpRadius;
  float *pvVertex;   // 4 floats per vertex
  float *pvNormal;   // 4 floats per vertex
  float *pvUVMap;    // 2 floats per vertex
  uint32_t *pColor;  // 2 words per vertex
  uint32_t *pIndexedList;
  uint32_t *pSubIndexedList[4];
  int64_t densityValue;
  float densityFactor;
  uint64_t extendWidth;
  float *pExtendData;
};
static_assert(offsetof(MeshInfo, vCenter) == 20);
static_assert(offsetof(MeshInfo, pvVertex) == 40);
static_assert(offsetof(MeshInfo, densityValue) == 112);
static_assert(sizeof(MeshInfo) == 144);

class S3DVertexBufferInterface : public S3DRenderBufferInterface, public S3DVertexVariantBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DVertexBufferInterface)

 public:
  using S3DRenderBufferInterface::GetRuntimeClass;

  virtual uint32_t GetBufferControlFlags() = 0;
  virtual void SetBufferControlFlags(uint32_t flags) = 0;
  virtual S3DMaterial *GetDefaultMaterial() = 0;
  virtual void AttachDefaultMaterial(S3DMaterial *material) = 0;
  // Storage for a caller to fill; the buffer stays locked until Add- or FreePrimitiveBuffer.
  virtual int32_t AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount, uint64_t vertexCount) = 0;
  virtual int32_t AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage, uint64_t indexCount, uint64_t vertexCount) = 0;
  virtual int32_t FreePrimitiveBuffer(const PrimitiveBuffer *storage) = 0;
  virtual uint64_t GetMeshCount() = 0;
  // Fills the description of the mesh and, for count above 0, copies that many vertices from
  // `first` into the arrays the caller set. 0; 1 for a bad mesh or a vertex-buffer reference;
  // 3 when first is not below the vertex count.
  virtual int32_t GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first, uint32_t flags) = 0;
  virtual int32_t UpdateIndexedTriangleList(int64_t mesh, uint32_t flags, uint64_t triangleCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) = 0;
  virtual int32_t UpdateTriangleStrip(int64_t mesh, uint32_t flags, uint64_t triangleCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) = 0;
  virtual int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours, const uint32_t *indices) = 0;
  virtual int32_t UpdateSubIndexedTriangleList(int64_t mesh, uint32_t list, uint32_t flags, uint64_t triangleCount, const uint32_t *indices) = 0;
  virtual int32_t SetExtendVertexAttribute(int64_t mesh, uint64_t width, uint64_t vertexCount, const float *data) = 0;
  virtual int32_t SetSubMeshDensity(int64_t mesh, int64_t value, float factor) = 0;
  virtual int32_t SetBoneWeightMap(int64_t mesh, uint64_t count, const float *const *maps) = 0;
  virtual int32_t SetBoneJointMap(int64_t mesh, uint64_t boneCount, uint64_t count, const uint32_t *const *joints) = 0;
  virtual int32_t AllocateMorphing(int64_t mesh, uint64_t targets) = 0;
  virtual int32_t SetMorphingTargetMesh(int64_t mesh, uint64_t target, uint64_t count, const float *positions, const float *normals, const float *texCoords, const uint32_t *colours) = 0;
  virtual int32_t SetMorphingTargetWeight(int64_t mesh, uint64_t target, uint64_t count, const float *weights) = 0;
  virtual S3DVertexVariantBuffer *CreateVariantBuffer() = 0;
  virtual int32_t UpdateVertexVariant(S3DVertexVariantBuffer *variant, int64_t first, int64_t end) = 0;
  // A vertex buffer drawing this one's geometry with a variant state of its own (caller owns).
  virtual S3DVertexBufferInterface *NewReferenceVariantBuffer() = 0;
  virtual int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh, int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours) = 0;
  virtual int32_t ClearBuffer() = 0;
  virtual void ReleaseAllDeviceResources() = 0;
  virtual uint64_t SetBufferUnitSize(uint64_t size) = 0;
  // Centre of the bounding box; answers the box's full diagonal.
  virtual double GetCircumscribedSphere(float *centre) = 0;
  // The bounding box; false (zero corners) without records.
  virtual bool GetCircumscribedParallelepiped(float *minimum, float *maximum) = 0;
  virtual int32_t EnableMultiInstancingMode(bool enable) = 0;
  virtual bool IsMultiInstancingMode() = 0;
  virtual uint64_t GetInstancingCount() = 0;
  // count entries from first; 0 and nothing copied unless all of them exist.
  virtual uint64_t GetInstancingEntries(S3DVertexVariantBuffer **variants, float *matrices, Color3D *colours, uint64_t first, uint64_t count) = 0;
  virtual int32_t ClearAllInstance() = 0;
  virtual int32_t AddInstanceVariant(S3DVertexVariantBuffer *variant, const float *matrix, const Color3D *colour) = 0;
  // The object that holds the data (a handle answers its storage).
  virtual S3DVertexBufferInterface *GetRenderBuffer() = 0;
  virtual S3DVertexDeviceBufferInterface *FindDeviceBuffer(int32_t id) = 0;
  virtual S3DVertexDeviceBufferInterface *FindDeviceBufferOf(const BSLClassRecord *cls) = 0;
  virtual void AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) = 0;
  virtual bool IsBufferEmpty() = 0;

  // Shared by every vertex buffer: the context's view test on the bounding sphere grown by
  // scale and margin, and sums over the meshes' descriptions.
  virtual bool IsModelIntoView(S3DRenderContextInterface *context, double scale, double margin);
  virtual uint64_t CountOfTotalPolygons();
  virtual uint64_t CountOfTotalVertices();
};

}  // namespace MovenaGL
