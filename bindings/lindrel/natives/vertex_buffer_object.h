// The vertex buffer that machine code records meshes in: a machine object that is the
// graphics library's vertex buffer (with its own recording storage). A saved heap brings it
// back empty.
#pragma once

#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

class VertexBufferObject : public Object, public MovenaGL::S3DVertexBuffer {
  BSL_DECLARE_RUNTIME_CLASS(VertexBufferObject)

 public:
  VertexBufferObject() = default;
  ~VertexBufferObject() override;

  const wchar_t *GetTypeName() const override;
};

// The machine-side layout of a mesh description (GetMeshInfoAt).
struct VMMeshInfo {
  uint64_t pMaterial;
  uint64_t typeMesh;
  uint32_t countPrimitive;
  uint32_t countVertex;
  uint32_t unused24;
  float vCenter[3];
  float fpRadius;
  uint32_t unused44;
  uint64_t pvVertex;
  uint64_t pvNormal;
  uint64_t pvUVMap;
  uint64_t pColor;
  uint64_t pIndexedList;
  uint64_t pSubIndexedList[4];
  uint32_t subIndexValues[4];
  float densityFactor;
  uint32_t extendWidth;
  uint64_t pExtendData;
};
static_assert(sizeof(VMMeshInfo) == 152);
static_assert(offsetof(VMMeshInfo, vCenter) == 28);
static_assert(offsetof(VMMeshInfo, pvVertex) == 48);
static_assert(offsetof(VMMeshInfo, pSubIndexedList) == 88);
static_assert(offsetof(VMMeshInfo, subIndexValues) == 120);
static_assert(offsetof(VMMeshInfo, densityFactor) == 136);
static_assert(offsetof(VMMeshInfo, pExtendData) == 144);

}  // namespace BVSMovena2
