// A render buffer that is also vertex storage: mesh queries, in-place updates, bones and
// morphing per mesh, variant buffers and the device buffers that mirror it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

class S3DVertexDeviceBufferInterface;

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
  virtual uint64_t GetMeshCount() = 0;
  // Fills the description of the mesh and, for count above 0, copies that many vertices from
  // `first` into the arrays the caller set (flags bit 0: morphed, bit 1: skinned). 0; 1 for a
  // bad mesh or a vertex-buffer reference; 3 when first is not below the vertex count.
  virtual int32_t GetMeshInfoAt(MeshInfo *info, int64_t mesh, uint64_t count, uint64_t first,
                                uint32_t flags) = 0;
  virtual int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask,
                                 int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                 const float *instanceMatrices, const Color3D *instanceColours) = 0;
  virtual int32_t ClearBuffer() = 0;
  virtual uint64_t SetBufferUnitSize(uint64_t size) = 0;
  virtual S3DVertexDeviceBufferInterface *FindDeviceBuffer(int32_t id) = 0;
  virtual S3DVertexDeviceBufferInterface *FindDeviceBufferOf(const BSLClassRecord *cls) = 0;
  virtual void AttachDeviceBuffer(S3DVertexDeviceBufferInterface *device) = 0;
  virtual void ReleaseAllDeviceResources() = 0;
  virtual bool IsBufferEmpty() = 0;
};

}  // namespace MovenaGL
